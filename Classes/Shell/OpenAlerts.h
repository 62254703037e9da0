// The alerts of an open: a typed open result (or the media files an open
// left out) turned into the title and message the user sees. The model's
// readers answer results and raise no alerts; the shell's file commands
// show these.
#pragma once

#include "Classes/Document/ANOpenResult.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace openalerts {

// How alerts name an item: its last path component, or its path for the
// root ("/").
QString DisplayName(const QString& path);
// The alert (title, message) for the document at path that could not be
// opened, naming its file; nothing for the cases the user is not told
// about.
std::optional<std::pair<QString, QString>> OpenFailureAlert(const ANOpenResult& result, const QString& path);
// Shows that alert, when there is one, with the result's reason after
// the message.
void AlertOpenFailure(const ANOpenResult& result, const QString& path);
// The alert (title, message) naming the media files an open left out;
// nothing when none was.
std::optional<std::pair<QString, QString>> MediaLeftOutAlert(const std::vector<ANMediaLeftOut>& leftOut);

} // namespace openalerts
