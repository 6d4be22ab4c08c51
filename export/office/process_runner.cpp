#include "export/office/process_runner.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quild::office {

namespace {

class SystemProcessRunner final : public ProcessRunner {
public:
    ProcessEnd run(const ProcessCall& call) override {
        QStringList arguments;
        for (const std::string& a : call.arguments) arguments << QString::fromStdString(a);
        QProcess process;
        process.setProgram(QString::fromStdString(call.program));
        process.setArguments(arguments);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start();
        ProcessEnd end;
        end.started = process.waitForStarted(-1);
        if (!end.started) return end;
        if (!process.waitForFinished(call.timeoutMs > 0 ? call.timeoutMs : -1)) {
            end.timedOut = true;
            process.kill();
            process.waitForFinished(-1);
        }
        end.crashed = !end.timedOut && process.exitStatus() == QProcess::CrashExit;
        end.exitCode = process.exitCode();
        const QByteArray errors = process.readAllStandardError();
        end.errors.assign(errors.constData(), static_cast<std::size_t>(errors.size()));
        return end;
    }
};

}  // namespace

ProcessRunner& systemProcessRunner() {
    static SystemProcessRunner runner;
    return runner;
}

}  // namespace quild::office
