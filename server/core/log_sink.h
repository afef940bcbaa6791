// The server's log writer: a spdlog sink that formats each line on the calling thread into a
// shared buffer and leaves the writing to a thread of its own, so that a request never waits
// for the terminal or the pipe its log goes to. The writer takes everything gathered since its
// last write in one system call. A caller waits only when the buffer is full (the log cannot
// keep up); nothing is dropped. flush() returns once every line before it is written, and the
// sink's destructor writes what is left: a clean stop loses no line.
#pragma once

#include <spdlog/sinks/base_sink.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace server::core {

class BufferedLogSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // Writes to the file descriptor `fd` (not closed by the sink); callers wait once `limit`
  // bytes are waiting to be written.
  explicit BufferedLogSink(int fd, std::size_t limit = 1 << 20);
  ~BufferedLogSink() override;
  BufferedLogSink(const BufferedLogSink&) = delete;
  BufferedLogSink& operator=(const BufferedLogSink&) = delete;

 protected:
  void sink_it_(const spdlog::details::log_msg& message) override;
  void flush_() override;

 private:
  void Run();

  int fd_;
  std::size_t limit_;
  spdlog::memory_buf_t line_;  // formatting space, used under the base sink's lock
  std::mutex mutex_;
  std::condition_variable wake_;     // the writer: there is something to write, or stop
  std::condition_variable written_;  // callers: the writer has taken and written a batch
  std::string pending_;
  bool writing_ = false;
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace server::core
