// ostra-bench: the virtual bench.
//
//   ostra-bench run [SCENARIO] [--keep DIR] [--time-scale S] -- COMMAND [ARG...]
//       Starts the bench, writes its private configuration, runs COMMAND with OSTRA_WINDIR and
//       OSTRA_REGISTRY pointing at it, stops the bench and exits with COMMAND's exit code.
//   ostra-bench serve [SCENARIO] [--keep DIR] [--time-scale S]
//       Starts the bench and prints the environment to use, until interrupted.
//   --time-scale S (a number in (0, 1]) runs the bench and the program 1/S times as fast as the
//   machine's time, in place of the scenario's [bench] time_scale.
//   ostra-bench default-scenario
//       Prints the scenario used when none is given.
//   ostra-bench control DIR COMMAND...
//       Sends one command to the control channel of the bench running in the private directory
//       DIR (re-cabling, faults, its state), prints the answer and exits 0, or 1 with the bench's
//       reason when it refused the command (2 when no bench answers there).
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/ScaledClock.h"
#include "platform/os/LocalSocket.h"
#include "sim/Bench.h"

extern char** environ;

namespace {

struct Options {
    std::string command;
    std::string scenarioPath;
    std::string keepDir;
    std::string timeScale;
    std::vector<std::string> program;
};

std::atomic<pid_t> g_child{0};
std::atomic<int> g_signal{0};

// A signal sent to the bench is passed on to its command, which then ends in its own order.
// One the terminal sent (Ctrl-C, a hang-up) reached the command already, as a member of the same
// process group: passed on as well, it would come twice, and a second stop signal ends the
// program at once.
void OnSignal(int number, siginfo_t* info, void*) {
    g_signal = number;
    pid_t child = g_child;
    if (child > 0 && !(info && info->si_code == SI_KERNEL))
        ::kill(child, number);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: ostra-bench run [SCENARIO] [--keep DIR] [--time-scale S] -- COMMAND [ARG...]\n"
                 "       ostra-bench serve [SCENARIO] [--keep DIR] [--time-scale S]\n"
                 "       ostra-bench default-scenario\n"
                 "       ostra-bench control DIR COMMAND...\n");
    return 2;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    if (argc < 2)
        return false;
    options.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            options.program.assign(argv + i + 1, argv + argc);
            return true;
        }
        if (arg == "--keep") {
            if (i + 1 >= argc)
                return false;
            options.keepDir = argv[++i];
        } else if (arg == "--time-scale") {
            if (i + 1 >= argc)
                return false;
            options.timeScale = argv[++i];
        } else if (!arg.starts_with("-") && options.scenarioPath.empty()) {
            options.scenarioPath = arg;
        } else {
            return false;
        }
    }
    return true;
}

bool LoadScenario(const Options& options, sim::Scenario& scenario) {
    std::string error;
    bool loaded = options.scenarioPath.empty() ? scenario.Parse(sim::Bench::DefaultScenarioText(), error)
                                               : scenario.Load(options.scenarioPath, error);
    if (!loaded) {
        std::fprintf(stderr, "ostra-bench: %s\n", error.c_str());
        return false;
    }
    if (options.timeScale.empty())
        return true;
    if (!plat::ParseTimeScale(options.timeScale, error)) {
        std::fprintf(stderr, "ostra-bench: --time-scale: %s\n", error.c_str());
        return false;
    }
    scenario.Set("bench", "time_scale", options.timeScale);
    return true;
}

// The private directory: the kept one, or a fresh temporary one.
bool MakePrivateDir(const Options& options, std::string& dir) {
    if (!options.keepDir.empty()) {
        dir = options.keepDir;
        return true;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ostra-bench.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) {
        std::fprintf(stderr, "ostra-bench: cannot create a temporary directory: %s\n", std::strerror(errno));
        return false;
    }
    dir = buffer.data();
    return true;
}

std::vector<std::string> ChildEnvironment(const sim::Bench& bench) {
    std::map<std::string, std::string> overrides = bench.Environment();
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        std::string name = text.substr(0, text.find('='));
        if (!overrides.contains(name))
            env.push_back(text);
    }
    for (const auto& [name, value] : overrides)
        env.push_back(name + "=" + value);
    return env;
}

int RunProgram(const sim::Bench& bench, const std::vector<std::string>& program) {
    std::vector<std::string> env = ChildEnvironment(bench);
    std::vector<char*> envp;
    for (std::string& entry : env)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = program;
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data());
    if (error != 0) {
        std::fprintf(stderr, "ostra-bench: cannot run '%s': %s\n", argv[0], std::strerror(error));
        return 127;
    }
    g_child = pid;
    if (g_signal != 0)
        ::kill(pid, g_signal);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return 127;
    }
    g_child = 0;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

void ReportBenchErrors(sim::Bench& bench) {
    std::vector<std::string> errors = bench.context().transcript().Errors();
    if (errors.empty())
        return;
    std::fprintf(stderr, "ostra-bench: %zu bench error(s):\n", errors.size());
    for (const std::string& error : errors)
        std::fprintf(stderr, "  %s\n", error.c_str());
}

// A value in single quotes for a POSIX shell's eval: a quote inside ends the quoting, adds an
// escaped quote and starts it again, so no byte of the value is ever taken as shell syntax.
std::string ShellQuoted(const std::string& value) {
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The line that says a scaled run verifies nothing, in the program's words.
std::string TimeScaleNotice(double scale) {
    return "time scale " + plat::FormatTimeScale(scale) + ": every wait of the measurement method is " +
           plat::FormatTimeFactor(scale) + " times shorter; these results verify nothing";
}

// Until one of the handled signals has come. They are blocked while g_signal is checked and
// sigsuspend lets them in atomically, so a signal between the check and the wait is not missed.
void WaitForSignal() {
    sigset_t handled, previous;
    sigemptyset(&handled);
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&handled, number);
    ::sigprocmask(SIG_BLOCK, &handled, &previous);
    while (g_signal == 0)
        ::sigsuspend(&previous);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void InstallSignalHandlers() {
    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

int Run(const Options& options, bool serve) {
    if (!serve && options.program.empty())
        return Usage();
    sim::Scenario scenario;
    if (!LoadScenario(options, scenario))
        return 2;
    std::string dir;
    if (!MakePrivateDir(options, dir))
        return 2;
    InstallSignalHandlers();
    int result = 0;
    {
        sim::Bench bench(scenario);
        std::string error;
        bool started = bench.Start(dir, error);
        if (started && bench.TimeScale() != 1.0)
            std::fprintf(stderr, "ostra-bench: %s\n", TimeScaleNotice(bench.TimeScale()).c_str());
        if (!started) {
            std::fprintf(stderr, "ostra-bench: %s\n", error.c_str());
            result = 2;
        } else if (serve) {
            for (const auto& [name, value] : bench.Environment())
                std::printf("export %s=%s\n", name.c_str(), ShellQuoted(value).c_str());
            std::fflush(stdout);
            WaitForSignal();
        } else {
            result = RunProgram(bench, options.program);
        }
        bench.Stop();
        // A bench that did not start has said why.
        if (started)
            ReportBenchErrors(bench);
    }
    if (options.keepDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    } else {
        std::fprintf(stderr, "ostra-bench: private directory kept in %s\n", dir.c_str());
    }
    return result;
}

// ostra-bench control DIR COMMAND...: DIR is the private directory (or the socket itself, as
// OSTRA_BENCH_CONTROL names it).
int Control(int argc, char** argv) {
    if (argc < 4)
        return Usage();
    std::string socketPath = argv[2];
    struct stat info {};
    if (::stat(socketPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        socketPath += std::string("/") + sim::kControlSocketName;
    std::string command;
    for (int i = 3; i < argc; ++i)
        command += (command.empty() ? "" : " ") + std::string(argv[i]);
    // The answer ends with its status line: "OK ..." or "ERR <reason>".
    auto isStatus = [](std::string_view line) {
        return line == "OK" || line.starts_with("OK ") || line.starts_with("ERR");
    };
    std::string answer;
    std::string error;
    if (!plat::LocalRequest(socketPath, command, isStatus, {}, answer, error)) {
        std::fprintf(stderr, "ostra-bench: no answer from the bench's control channel: %s\n", error.c_str());
        return 2;
    }
    std::fputs(answer.c_str(), stdout);
    const size_t last = answer.rfind('\n', answer.size() - 2);
    const std::string status = answer.substr(last == std::string::npos ? 0 : last + 1);
    if (!status.starts_with("ERR"))
        return 0;
    std::string reason = status.substr(3);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    std::fprintf(stderr, "ostra-bench: the bench refused '%s':%s\n", command.c_str(), reason.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Its words are the bench's command, whatever they look like.
    if (argc >= 2 && std::string_view(argv[1]) == "control")
        return Control(argc, argv);
    Options options;
    if (!ParseOptions(argc, argv, options))
        return Usage();
    if (options.command == "default-scenario") {
        std::fputs(sim::Bench::DefaultScenarioText().c_str(), stdout);
        return 0;
    }
    if (options.command == "run")
        return Run(options, false);
    if (options.command == "serve")
        return Run(options, true);
    return Usage();
}
