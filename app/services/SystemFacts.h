// The five facts about the computer on the Status page, read from the process
// environment. Where a variable is not set (the usual case outside Windows), the
// same fact is taken from the system instead.
#pragma once

#include <QByteArray>
#include <QString>

namespace fernwick {

inline constexpr const char* kCpuInfoPath = "/proc/cpuinfo";

// The value of `variable` when it is set (even to empty text); otherwise, for
// COMPUTERNAME the host name, USERNAME the variable USER or else the account's
// name from the system's account database, PROCESSOR_ARCHITECTURE
// the CPU architecture, PROCESSOR_IDENTIFIER the CPU model named in `cpuInfoPath`,
// OS the system's product name. Any other unset variable gives empty text.
QString SystemFact(const QString& variable, const QString& cpuInfoPath = QString::fromLatin1(kCpuInfoPath));

// The first "model name" line of a /proc/cpuinfo text; empty when there is none.
QString CpuModelName(const QByteArray& cpuInfo);

} // namespace fernwick
