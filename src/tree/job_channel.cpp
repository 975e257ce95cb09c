/*
 * Carries orders and reports over a socket as the raw bytes of their structs, so both ends must
 * share one layout. An order travels with two descriptors as SCM_RIGHTS control data, and both
 * directions build the same CommandMessage for it.
 */
#include "tree/job_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelt {
namespace {

constexpr int kFdCount = 2;

bool read_whole(int fd, void* to, size_t size) {
  for (char* p = static_cast<char*>(to); size > 0;) {
    // A stream may deliver a struct in parts: of a 16-byte Report, 10 bytes may come first, then
    // 6. A read of 0 means the other end closed.
    ssize_t n = ::read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// One command with room for the two descriptors beside it.
struct CommandMessage {
  iovec io;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kFdCount)] = {};
  msghdr msg = {};

  // msg points into this object and io at the caller's order, so neither may move before the call
  // is done.
  explicit CommandMessage(JobOrder* c) : io{c, sizeof *c} {
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
  }
};

}  // namespace

bool send_command(int socket, const JobOrder& c, int out, int err) {
  JobOrder copy = c;
  CommandMessage m(&copy);
  cmsghdr* cm = CMSG_FIRSTHDR(&m.msg);
  cm->cmsg_level = SOL_SOCKET;
  cm->cmsg_type = SCM_RIGHTS;
  cm->cmsg_len = CMSG_LEN(sizeof(int) * kFdCount);
  int fds[kFdCount] = {out, err};
  std::memcpy(CMSG_DATA(cm), fds, sizeof fds);
  ssize_t n;
  // MSG_NOSIGNAL turns a closed socket into an error instead of a SIGPIPE that could end the
  // sender.
  while ((n = ::sendmsg(socket, &m.msg, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
  }
  return n == static_cast<ssize_t>(sizeof copy);
}

bool receive_command(int socket, JobOrder& c, int fds[2]) {
  CommandMessage m(&c);
  ssize_t n;
  while ((n = ::recvmsg(socket, &m.msg, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
  }
  cmsghdr* cm = CMSG_FIRSTHDR(&m.msg);
  bool passed = cm != nullptr && cm->cmsg_level == SOL_SOCKET && cm->cmsg_type == SCM_RIGHTS &&
                cm->cmsg_len == CMSG_LEN(sizeof(int) * kFdCount);
  if (passed) std::memcpy(fds, CMSG_DATA(cm), sizeof(int) * kFdCount);
  // On success the caller owns both descriptors and must close them; if the order came incomplete,
  // they are closed here so that they do not leak.
  if (n == static_cast<ssize_t>(sizeof c) && passed) return true;
  if (passed) {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  return false;
}

bool send_report(int socket, const Report& r) {
  return ::write(socket, &r, sizeof r) == static_cast<ssize_t>(sizeof r);
}

bool receive_report(int socket, Report& r) { return read_whole(socket, &r, sizeof r); }

}  // namespace kelt
