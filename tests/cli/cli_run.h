// Running the built orvane-cli (ORVANE_CLI) from a test: a fresh folder for
// each test, the program started with its output redirected, and its end.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::test {

struct Outcome {
    int exit_code = -1;
    std::string out;
    std::string err;
};

inline std::string Slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class CliTest : public ::testing::Test {
  protected:
    // The test's folder is named `folder_prefix`, the process and the test.
    explicit CliTest(std::string folder_prefix) : folder_prefix_(std::move(folder_prefix)) {}

    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               (folder_prefix_ + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path ErrPath() const { return dir_ / "stderr.txt"; }

    // Starts orvane-cli with `args` and the variables of env_: its stdout goes
    // to `out_fd`, its stderr to ErrPath(); it runs in `cwd` when one is given.
    // `parent_fd` (the parent's end of a pipe) is closed in the child.
    pid_t Start(const std::vector<std::string>& args, int out_fd, int parent_fd = -1,
                const std::filesystem::path& cwd = {}) const
    {
        const std::string err_path = ErrPath().string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(out_fd, 1);
            const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            if (parent_fd >= 0)
                ::close(parent_fd);
            for (const auto& [key, value] : env_)
                ::setenv(key.c_str(), value.c_str(), 1);
            if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
                ::_exit(126);
            std::string program = ORVANE_CLI;
            std::vector<std::string> copy = args;
            std::vector<char*> argv;
            argv.push_back(program.data());
            for (std::string& a : copy)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // Waits for `pid`: its exit code, 128 + the signal that ended it, or -1
    // when it never started.
    static int Wait(pid_t pid)
    {
        int status = 0;
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::filesystem::path dir_;
    std::map<std::string, std::string> env_; // set for the program only

  private:
    std::string folder_prefix_;
};

} // namespace orvane::test
