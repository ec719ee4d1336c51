#pragma once

#include <QByteArray>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace kestrix {

// The conversation files: <root>/<id>.aiconv. Ids must match ^[A-Za-z0-9_-]+$, so nothing but
// a plain file name inside the folder can come of one; any other id throws
// std::invalid_argument "Invalid argument (id): not a safe file name: \"<id>\"".
// Writes and deletes run strictly one after another in the order issued, on one worker thread;
// every write replaces the file atomically, so readers see whole files only.
class AiConversationDataSource {
  public:
    using RootProvider = std::function<QString()>;

    // The default root is ai_conversations in the application-data folder.
    explicit AiConversationDataSource(RootProvider root = defaultRoot());
    ~AiConversationDataSource();

    static RootProvider defaultRoot();
    static bool isSafeId(const QString& id);

    // The whole file; none when there is none. Throws on an unsafe id, a read error or text
    // that is not UTF-8.
    QCoro::Task<std::optional<QByteArray>> read(QString id);
    QCoro::Task<void> write(QString id, QByteArray text);
    // The text is made by `produce` on the write thread, in its turn: encoding a conversation
    // with its pictures stays off the event loop and in the order issued.
    QCoro::Task<void> writeFrom(QString id, std::function<QByteArray()> produce);
    // Succeeds also when there is no file.
    QCoro::Task<void> remove(QString id);
    // File name stem → first line, for every *.aiconv file that can be read; empty when the
    // folder does not exist. Only the first line of each file is read.
    QCoro::Task<std::vector<std::pair<QString, QByteArray>>> readHeaders();

  private:
    RootProvider _root;
    // One thread: the write queue.
    std::unique_ptr<QThreadPool> _writes;
};

}  // namespace kestrix
