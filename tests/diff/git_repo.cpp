/*
 * Runs git commands through the shell for the tests and limits how far up git looks for a
 * repository.
 */
#include "diff/git_repo.h"

#include <cstdlib>

namespace kelt::test {

int git(const Sandbox& box, const std::string& args) {
  // args reaches the shell unquoted, so callers quote their own words; the -c settings give commit
  // an identity.
  std::string cmd = "git -C '" + box.dir() + "' -c user.name=t -c user.email=t@t " + args +
                    " >/dev/null 2>&1";
  return std::system(cmd.c_str());
}

void no_repository_above(const Sandbox& box) {
  ::setenv("GIT_CEILING_DIRECTORIES", box.dir().substr(0, box.dir().rfind('/')).c_str(), 1);
}

}  // namespace kelt::test
