/*
 * Turns the given paths into a list of sources and keeps it as a flat file mapped into memory.
 * list_sources walks and sorts the directories, then settles which output names clash. For a
 * SourceList made from paths this happens in a forked child, which writes the list with
 * write_list; the parent waits for it and maps the file. operator[] then rebuilds one Source at a
 * time from its record, working out the base again from the path instead of storing it.
 */
#include "tree/source_list.h"

#include <dirent.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "base/names.h"
#include "tree/capture.h"

namespace kelt {
namespace {

enum class Kind { kOther, kFile, kDir };

// A directory entry's kind without following a link to a directory; a link
// to a regular file counts as that file.
Kind kind_of(const dirent& entry, const std::string& path) {
  unsigned char type = entry.d_type;
  struct stat st;
  // Some file systems leave d_type unknown, so lstat supplies the type, still without following a
  // link.
  if (type == DT_UNKNOWN) {
    if (::lstat(path.c_str(), &st) != 0) return Kind::kOther;
    if (S_ISDIR(st.st_mode)) return Kind::kDir;
    type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
  }
  if (type == DT_DIR) return Kind::kDir;
  if (type == DT_REG) return Kind::kFile;
  if (type != DT_LNK) return Kind::kOther;
  // stat follows the link here. A link to a directory or to nothing ends as kOther, so the walk
  // cannot loop through links.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? Kind::kFile : Kind::kOther;
}

// A file that is there but is not a regular file (a missing one fails
// when its run opens it).
bool is_stream(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

bool is_c_source(std::string_view name) { return name.size() >= 2 && name.ends_with(".c"); }

std::string join(const std::string& dir, const char* name) {
  return dir.ends_with('/') ? dir + name : dir + '/' + name;
}

// The C sources below dir, and the directories that could not be read, in
// the order found.
void walk(const std::string& dir, std::vector<Source>& found) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) {
    // Saved at once, since building the entry may change errno. The entry lets the walk go on with
    // the other directories.
    int error = errno;
    found.push_back({dir, "", "opendir", error});
    return;
  }
  // readdir returns null both at the end and on an error, and only errno tells them apart. It has
  // to be zero before each call, hence the reset at the end of the loop body too.
  errno = 0;
  while (const dirent* entry = ::readdir(d)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = join(dir, entry->d_name);
    Kind kind = kind_of(*entry, path);
    // The directory stays open during the recursion, so each level of depth holds one descriptor.
    if (kind == Kind::kDir) walk(path, found);
    if (kind == Kind::kFile && is_c_source(name)) found.push_back({path, ""});
    errno = 0;
  }
  int error = errno;
  ::closedir(d);
  if (error != 0) found.push_back({dir, "", "readdir", error});
}

// One name for every spelling of a base: "." and empty components left out.
std::string base_key(const std::string& base) {
  // "./out//a" and "out/a" both give "out/a"; a leading slash is kept, and ".." is left as it
  // stands.
  std::string key = base.starts_with('/') ? "/" : "";
  for (size_t at = 0, end; at < base.size(); at = end + 1) {
    end = std::min(base.find('/', at), base.size());
    std::string_view part(base.data() + at, end - at);
    if (part.empty() || part == ".") continue;
    if (!key.empty() && !key.ends_with('/')) key += '/';
    key += part;
  }
  return key;
}

// With -o, every base that sources of different paths share is given to
// none of them: they take their whole names. A source whose names an
// earlier one has (one path spelled twice) is marked.
void mark_same_bases(const std::string& output_dir, std::vector<Source>& sources) {
  // Two passes are needed, because a source may clash with one that comes later. The first counts
  // the different whole names behind each base, the second hands out the final bases.
  bool under_dir = !output_dir.empty();
  std::unordered_map<std::string, size_t> paths_of_base;
  std::unordered_map<std::string, size_t> first_of_whole;
  for (size_t i = 0; i < sources.size(); ++i) {
    Source& s = sources[i];
    if (s.dir_call != nullptr || s.empty_dir || s.not_regular) continue;
    s.base = output_base(output_dir, s.path);
    // emplace succeeds only for the first source with a given whole name, so one path listed twice
    // counts once and does not force whole names.
    if (under_dir && first_of_whole.emplace(base_key(output_whole(output_dir, s.path)), i).second)
      ++paths_of_base[base_key(s.base)];
  }
  std::unordered_map<std::string, size_t> first;
  for (size_t i = 0; i < sources.size(); ++i) {
    Source& s = sources[i];
    if (s.dir_call != nullptr || s.empty_dir || s.not_regular) continue;
    s.whole_name = under_dir && paths_of_base[base_key(s.base)] > 1;
    if (s.whole_name) s.base = output_whole(output_dir, s.path);
    // emplace keeps the first index. If sources 0, 2 and 5 share a base, both 2 and 5 point to 0,
    // which is itself unmarked.
    auto [at, fresh] = first.emplace(base_key(s.base), i);
    if (!fresh) s.same_base_as = at->second;
  }
}

// The file of a list: the count, a record per source, then the paths.
struct Record {
  // Records are written and read back as raw bytes by the same program, so the layout only has to
  // agree with itself.
  uint64_t path_at;  // offset in the file
  uint64_t path_size;
  uint64_t same_base_as;
  int32_t dir_error;
  uint8_t dir_call;  // 0 none, 1 opendir, 2 readdir
  uint8_t empty_dir;
  uint8_t not_regular;
  uint8_t whole_name;
};

// The position in this table is the number stored in Record::dir_call. The strings are static, so
// a Source may keep the pointer after its list is gone.
const char* const kDirCalls[] = {nullptr, "opendir", "readdir"};

uint8_t call_number(const char* call) {
  for (uint8_t n = 1; n < std::size(kDirCalls); ++n)
    if (call != nullptr && std::strcmp(call, kDirCalls[n]) == 0) return n;
  return 0;
}

bool write_list(const std::vector<Source>& sources, FILE* out) {
  uint64_t count = sources.size();
  // A record takes 32 bytes. With two paths of 3 and 5 bytes, the first path starts at 8 + 2 * 32
  // = 72 and the second at 75; no terminators are written.
  uint64_t path_at = sizeof count + count * sizeof(Record);
  std::fwrite(&count, sizeof count, 1, out);
  for (const Source& s : sources) {
    Record r = {path_at,     s.path.size(), s.same_base_as, s.dir_error, call_number(s.dir_call),
                s.empty_dir, s.not_regular,   s.whole_name};
    std::fwrite(&r, sizeof r, 1, out);
    path_at += s.path.size();
  }
  for (const Source& s : sources) std::fwrite(s.path.data(), 1, s.path.size(), out);
  // The stream remembers a failed write, so this one check covers all the fwrite calls above.
  return std::fflush(out) == 0 && !std::ferror(out);
}

// In a child process: the list, written to the file fd.
bool make_list_file(const std::string& output_dir, const std::vector<std::string>& paths,
                    Streams streams, int fd, const char*& failed) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = ::fork();
  // _exit skips the exit handlers and stream buffers copied from the parent, so write_list has to
  // flush the file itself.
  if (pid == 0) {
    FILE* out = ::fdopen(fd, "wb");
    ::_exit(out != nullptr && write_list(list_sources(output_dir, paths, streams), out) ? 0 : 1);
  }
  int status = 0;
  // failed is set ahead of each step, so that every early return leaves the right name in it.
  failed = "fork";
  if (pid < 0) return false;
  failed = "waitpid";
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  failed = "write";
  // The child's errno does not reach the parent, so EIO stands for whatever went wrong there.
  errno = EIO;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

SourceList::SourceList(const std::string& output_dir, const std::vector<std::string>& paths,
                       Streams streams)
    : output_dir_(output_dir) {
  Capture file;
  failed_call_ = "tmpfile";
  errno = file.error();
  if (!file.ok() || !make_list_file(output_dir, paths, streams, file.fd(), failed_call_)) return;
  // The mapping does not depend on the descriptor and stays valid after file goes out of scope.
  map_file(file.fd());
}

SourceList::SourceList(const std::string& output_dir, const std::vector<Source>& sources)
    : output_dir_(output_dir) {
  Capture file;
  failed_call_ = "tmpfile";
  errno = file.error();
  if (!file.ok()) return;
  // fclose closes the descriptor under its stream, so the stream gets a duplicate and file.fd()
  // stays open for map_file.
  int fd = ::dup(file.fd());
  FILE* out = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  failed_call_ = "write";
  bool written = out != nullptr && write_list(sources, out);
  if (out != nullptr) std::fclose(out);
  if (written) map_file(file.fd());
}

bool SourceList::map_file(int fd) {
  struct stat st;
  failed_call_ = "mmap";
  if (::fstat(fd, &st) != 0) return false;
  bytes_ = static_cast<size_t>(st.st_size);
  // Even an empty list holds its 8-byte count, so the length is not zero, which mmap would refuse.
  void* map = ::mmap(nullptr, bytes_, PROT_READ, MAP_SHARED, fd, 0);
  if (map == MAP_FAILED) return false;
  data_ = static_cast<const char*>(map);
  std::memcpy(&count_, data_, sizeof(uint64_t));
  failed_call_ = nullptr;
  return true;
}

SourceList::~SourceList() {
  if (data_ != nullptr) ::munmap(const_cast<char*>(data_), bytes_);
}

Source SourceList::operator[](size_t i) const {
  Record r;
  // i is not checked: it must be below size(), and the list must be ok(). Record 2, for instance,
  // starts at byte 8 + 2 * 32 = 72.
  std::memcpy(&r, data_ + sizeof(uint64_t) + i * sizeof r, sizeof r);
  Source s;
  s.path.assign(data_ + r.path_at, r.path_size);
  s.dir_call = kDirCalls[r.dir_call];
  s.dir_error = r.dir_error;
  s.empty_dir = r.empty_dir != 0;
  s.same_base_as = r.same_base_as;
  s.not_regular = r.not_regular != 0;
  s.whole_name = r.whole_name != 0;
  if (s.dir_call == nullptr && !s.empty_dir)
    s.base = s.whole_name ? output_whole(output_dir_, s.path) : output_base(output_dir_, s.path);
  return s;
}

std::vector<Source> list_sources(const std::string& output_dir,
                                 const std::vector<std::string>& paths, Streams streams) {
  std::vector<Source> sources;
  for (const std::string& path : paths) {
    if (!is_directory(path)) {
      sources.push_back({path, ""});
      sources.back().not_regular = streams == Streams::kRefused && is_stream(path);
      continue;
    }
    std::vector<Source> found;
    walk(path, found);
    if (found.empty()) {
      Source none{path, ""};
      none.empty_dir = true;
      found.push_back(none);
    }
    // readdir gives no fixed order. Sorting each directory's finds on their own keeps the PATHs in
    // the order given.
    std::sort(found.begin(), found.end(),
              [](const Source& a, const Source& b) { return a.path < b.path; });
    sources.insert(sources.end(), std::make_move_iterator(found.begin()),
                   std::make_move_iterator(found.end()));
  }
  // Runs last because same_base_as holds positions in the finished list, which a later sort or
  // insertion would make wrong.
  mark_same_bases(output_dir, sources);
  return sources;
}

}  // namespace kelt
