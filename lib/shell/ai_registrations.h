#pragma once

#include <QUrl>

namespace kestrix {

// The AI assistant: the service client on `apiBase`, its settings (key in the system keychain)
// and the error diagnosis. Registered whether or not the native core opened.
void registerAiAssistant(QUrl apiBase);

}  // namespace kestrix
