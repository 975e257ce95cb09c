#include "base/context.h"

namespace kelt {

RunCtx run_ctx;

}  // namespace kelt
