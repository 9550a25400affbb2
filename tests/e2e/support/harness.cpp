#include "support/harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kyr::e2e {

namespace {

using namespace std::chrono_literals;

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::filesystem::path fresh_temp_dir(const std::string& prefix) {
  std::random_device random;
  auto path = std::filesystem::temp_directory_path() /
              (prefix + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace

std::filesystem::path bin_dir() { return KYR_BIN_DIR; }
std::filesystem::path kyrsim_path() { return KYRSIM_BIN; }
std::filesystem::path source_dir() { return KYR_SOURCE_DIR; }

ProgramDir::ProgramDir() : path_(fresh_temp_dir("kyr-e2e-")) {
  for (const char* folder : {"ini", "data/bak", "data/download"}) {
    std::filesystem::create_directories(path_ / folder);
  }
}

ProgramDir::~ProgramDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ProgramDir::write(const std::string& relative, const std::string& bytes) const {
  std::ofstream out(path_ / relative, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ProgramDir::read(const std::string& relative) const { return slurp(path_ / relative); }

bool ProgramDir::exists(const std::string& relative) const {
  return std::filesystem::exists(path_ / relative);
}

std::string ProgramDir::msg() const { return exists("msg.txt") ? read("msg.txt") : "<none>"; }

Process::Process(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
                 const std::filesystem::path& output_dir, const std::string& name)
    : out_path_(output_dir / (name + ".out")), err_path_(output_dir / (name + ".err")) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  stdin_fd_ = pipe_fds[1];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string::npos) environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [key, value] : env) environment[key] = value;
  std::vector<std::string> env_texts;
  for (const auto& [key, value] : environment) env_texts.push_back(key + "=" + value);
  std::vector<char*> env_ptrs;
  for (auto& text : env_texts) env_ptrs.push_back(text.data());
  env_ptrs.push_back(nullptr);
  std::vector<char*> argv_ptrs;
  for (auto& arg : argv) argv_ptrs.push_back(arg.data());
  argv_ptrs.push_back(nullptr);

  const int rc = posix_spawnp(&pid_, argv_ptrs[0], &actions, nullptr, argv_ptrs.data(), env_ptrs.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[0]);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
}

Process::~Process() {
  if (!status_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
}

void Process::send(const std::string& line) {
  const std::string bytes = line + "\n";
  if (stdin_fd_ >= 0) (void)!::write(stdin_fd_, bytes.data(), bytes.size());
}

void Process::close_stdin() {
  if (stdin_fd_ >= 0) ::close(stdin_fd_);
  stdin_fd_ = -1;
}

void Process::signal(int signo) const { ::kill(pid_, signo); }

bool Process::running() {
  if (status_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      status_ = -1;
      return std::nullopt;
    }
    std::this_thread::sleep_for(10ms);
  }
  return status_;
}

std::string Process::out() const { return slurp(out_path_); }
std::string Process::err() const { return slurp(err_path_); }

bool Process::wait_for(const std::filesystem::path& file, const std::string& text,
                       std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (slurp(file).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

bool Process::wait_for_output(const std::string& text, std::chrono::milliseconds timeout) const {
  return wait_for(out_path_, text, timeout);
}

bool Process::wait_for_error(const std::string& text, std::chrono::milliseconds timeout) const {
  return wait_for(err_path_, text, timeout);
}

Sim::Sim(const std::filesystem::path& work_dir, const SimOptions& options)
    : link_(work_dir / "ttyKYR"), dump_path_(work_dir / "sim.dump") {
  const auto ready = work_dir / "sim.ready";
  std::vector<std::string> argv{kyrsim_path().string(),
                                "--speed", std::to_string(options.speed),
                                "--id", std::to_string(static_cast<long long>(options.id)),
                                "--flash-type", std::to_string(options.flash_type),
                                "--link", link_.string(),
                                "--dump", dump_path_.string(),
                                "--ready", ready.string()};
  if (options.silent_after >= 0) {
    argv.insert(argv.end(), {"--silent-after", std::to_string(options.silent_after)});
  }
  if (options.pace) argv.push_back("--pace");
  argv.insert(argv.end(), options.extra.begin(), options.extra.end());
  process_.emplace(argv, std::map<std::string, std::string>{}, work_dir, "kyrsim");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!std::filesystem::exists(ready)) {
    if (std::chrono::steady_clock::now() > deadline || !process_->running()) {
      throw std::runtime_error("kyrsim did not start: " + process_->err());
    }
    std::this_thread::sleep_for(5ms);
  }
}

Sim::~Sim() {
  if (process_ && process_->running()) {
    process_->signal(SIGTERM);
    process_->wait(5s);
  }
}

std::string Sim::stop_and_dump() {
  process_->signal(SIGTERM);
  process_->wait(10s);
  return slurp(dump_path_);
}

std::vector<std::string> Sim::lines(const std::string& dump) {
  std::vector<std::string> result;
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("line=")) result.push_back(line.substr(5));
  }
  return result;
}

std::string Sim::value(const std::string& dump, const std::string& key) {
  std::istringstream in(dump);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  }
  return {};
}

std::unique_ptr<Process> start_program(const ProgramDir& dir, const RunOptions& options) {
  std::vector<std::string> argv;
  if (options.fake_time) argv = {"faketime", *options.fake_time};
  argv.push_back((bin_dir() / options.executable).string());
  argv.insert(argv.end(), options.args.begin(), options.args.end());
  std::string ports;
  for (std::size_t i = 0; i < options.ports.size(); ++i) {
    if (i > 0) ports += ':';
    ports += options.ports[i];
  }
  std::map<std::string, std::string> env{{"KYR_HOME", dir.path().string()},
                                         {"KYR_HEADLESS", "1"},
                                         {"KYR_PORTS", ports},
                                         {"KYR_LANG", "2052"}};
  for (const auto& [key, value] : options.env) env[key] = value;
  return std::make_unique<Process>(argv, env, dir.path(), "program");
}

}  // namespace kyr::e2e
