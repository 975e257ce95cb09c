// git run as a program (fork and exec with an argument vector, never a
// shell): whether the working directory is in a work tree, a revision's
// commit, a file's text at a revision, the C sources changed since one.
#pragma once

#include <string>
#include <vector>

namespace kelt {

enum class GitAnswer { kYes, kNo, kNotRun };

// Whether the working directory is inside a git work tree (kNotRun: git
// could not be run at all).
GitAnswer git_in_work_tree();
// Whether rev names a commit.
bool git_has_commit(const std::string& rev);
// Writes the text of path (an absolute one, or relative to the working
// directory) at rev into the new file into; false when rev has no such file.
bool git_show(const std::string& rev, const std::string& path, const std::string& into);
// The commit rev names, or empty; scratch is a new file for git's answer.
std::string git_commit_of(const std::string& rev, const std::string& scratch);
// The C sources that differ from rev in the work tree (below the paths of
// under, when it names any), relative to the working directory, deleted
// ones left out; scratch is a new file for git's answer.
std::vector<std::string> git_changed_sources(const std::string& rev, const std::string& scratch,
                                             const std::vector<std::string>& under = {});

}  // namespace kelt
