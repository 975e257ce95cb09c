// git for the tests that make a repository in their sandbox.
#pragma once

#include <string>

#include "e2e/harness.h"

namespace kelt::test {

// Runs git in the sandbox with a committer's name, its output thrown away;
// git's exit status.
int git(const Sandbox& box, const std::string& args);
// Keeps git from taking a repository above the sandbox for its work tree.
void no_repository_above(const Sandbox& box);

}  // namespace kelt::test
