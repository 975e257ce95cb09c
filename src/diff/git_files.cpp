/*
 * Answers questions about a repository by running git as a child process and judging its exit
 * status. Each query builds an argument list for run_git, which forks, waits and returns one
 * number. Where git's text matters, it goes into a file that is read back here or left to the
 * caller.
 */
#include "diff/git_files.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kelt {
namespace {

// Also stands for a failed open or fork and for a git ended by a signal.
constexpr int kExecFailed = 127;

// Runs git with args, its output into the file out (none: thrown away), its
// errors thrown away; git's exit status, kExecFailed when it cannot run.
int run_git(std::vector<std::string> args, const std::string& out) {
  args.insert(args.begin(), "git");
  // The pointers lead into the strings of args, so args must not change after this; execvp needs
  // the closing null.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // O_EXCL makes an existing out fail, so each call needs a fresh name.
  int to = out.empty() ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                       : ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (to < 0 || quiet < 0) {
    if (to >= 0) ::close(to);
    if (quiet >= 0) ::close(quiet);
    return kExecFailed;
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(to, 1);
    ::dup2(quiet, 2);
    ::execvp("git", argv.data());
    ::_exit(kExecFailed);
  }
  ::close(to);
  ::close(quiet);
  int status = 0;
  if (pid < 0) return kExecFailed;
  // A signal can interrupt the wait, which is then begun again.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kExecFailed;
}

}  // namespace

GitAnswer git_in_work_tree() {
  int status = run_git({"rev-parse", "--is-inside-work-tree"}, "");
  if (status == kExecFailed) return GitAnswer::kNotRun;
  return status == 0 ? GitAnswer::kYes : GitAnswer::kNo;
}

bool git_has_commit(const std::string& rev) {
  // The suffix ^{commit} follows a tag to its commit and fails for a tree or blob.
  return run_git({"rev-parse", "--verify", "--quiet", rev + "^{commit}"}, "") == 0;
}

bool git_show(const std::string& rev, const std::string& path, const std::string& into) {
  // git names a revision's files relative to the working directory after "./"
  std::error_code failed;
  // From /w, the path /w/a/b.c is asked for as rev:./a/b.c.
  std::filesystem::path relative = std::filesystem::path(path).is_absolute()
                                       ? std::filesystem::relative(path, failed)
                                       : std::filesystem::path(path);
  if (failed || relative.empty()) relative = path;
  return run_git({"show", rev + ":./" + relative.string()}, into) == 0;
}

std::string git_commit_of(const std::string& rev, const std::string& scratch) {
  std::string commit;
  if (run_git({"rev-parse", "--verify", "--quiet", rev + "^{commit}"}, scratch) != 0) return commit;
  std::ifstream in(scratch);
  std::getline(in, commit);
  return commit;
}

std::vector<std::string> git_changed_sources(const std::string& rev, const std::string& scratch,
                                             const std::vector<std::string>& under) {
  std::vector<std::string> paths;
  // The lower-case d leaves deleted files out; after -- git takes only paths.
  std::vector<std::string> args = {"diff", "--name-only", "--relative", "--diff-filter=d", rev, "--"};
  if (under.empty()) args.emplace_back("*.c");
  args.insert(args.end(), under.begin(), under.end());
  if (run_git(args, scratch) != 0) return paths;
  std::ifstream in(scratch);
  // A directory in under also brings files of other kinds, dropped here.
  for (std::string line; std::getline(in, line);)
    if (line.ends_with(".c")) paths.push_back(line);
  return paths;
}

}  // namespace kelt
