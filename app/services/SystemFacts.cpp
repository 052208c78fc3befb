#include "SystemFacts.h"

#include "Account.h"

#include <QFile>
#include <QSysInfo>
#include <QtGlobal>

namespace fernwick {

QString CpuModelName(const QByteArray& cpuInfo) {
    for (const QByteArray& line : cpuInfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != "model name")
            continue;
        return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    return {};
}

namespace {

QString CpuModelFrom(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // /proc files report a size of 0, so read to the end rather than by size.
    return CpuModelName(file.readAll());
}

} // namespace

QString SystemFact(const QString& variable, const QString& cpuInfoPath) {
    const QByteArray name = variable.toLocal8Bit();
    if (qEnvironmentVariableIsSet(name.constData()))
        return qEnvironmentVariable(name.constData());
    if (variable == QLatin1String("COMPUTERNAME"))
        return QSysInfo::machineHostName();
    if (variable == QLatin1String("USERNAME")) {
        // A session started without USER (a service, su -c, some containers)
        // still has an account.
        if (qEnvironmentVariableIsSet("USER"))
            return qEnvironmentVariable("USER");
        return QString::fromStdString(AccountName());
    }
    if (variable == QLatin1String("PROCESSOR_ARCHITECTURE"))
        return QSysInfo::currentCpuArchitecture();
    if (variable == QLatin1String("PROCESSOR_IDENTIFIER"))
        return CpuModelFrom(cpuInfoPath);
    if (variable == QLatin1String("OS"))
        return QSysInfo::prettyProductName();
    return {};
}

} // namespace fernwick
