#pragma once

#include "app/CommandLine.h"

#include <optional>

QStringList argumentsOf(int argc, char** argv);

// The part of a `tavik` run that needs no desktop: arguments refused (usage,
// status 2), help, version, or a request that the copy already running takes
// over. Returns the exit status when the run ends there, or nothing when the
// desktop program has to carry the request out itself.
std::optional<int> answerWithoutDesktop(const ParsedCommandLine& parsed,
                                        const QString& serverName);
