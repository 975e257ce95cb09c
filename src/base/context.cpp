/*
 * Turns options into context flag bits: text_flags starts with every bit set, so the keep options
 * clear theirs, while the other two start at zero and gain bits.
 */
#include "base/context.h"

namespace kelt {

void set_option_flags(RunCtx& ctx, const Options& opt) {
  if (opt.keep_end_comments) ctx.text_flags &= ~kDropEndComment;
  if (opt.keep_comment_blanks) ctx.text_flags &= ~kSqueezeComments;
  if (opt.keep_literal_blanks) ctx.text_flags &= ~kSqueezeLiterals;
  if (opt.empty_absolute) ctx.out_flags |= kEmptyAbsolute;
  if (opt.picture) ctx.out_flags |= kPicture;
  if (opt.keep_workfile) ctx.out_flags |= kKeepWorkfile;
  ctx.trace_flags |= opt.trace;
}

}  // namespace kelt
