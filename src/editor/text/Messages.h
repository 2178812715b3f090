#pragma once
// The editor library's message protocol: senders build a Message (type,
// sender, numbered info entries) and send it at once or queue it for the
// UI thread; receivers register for a message type.
//
// Threading: SendMessage runs receivers on the caller's thread. Queued
// messages are delivered on the application's main thread, one per event
// loop pass. The registry and queue have their own mutex, which is never
// held while a receiver runs, so receivers may register, send and queue.
#include "editor/text/TextTypes.h"
#include <QMap>
#include <QVariant>
#include <memory>

namespace SyntaxArea {

class Message;
using MessagePtr = std::shared_ptr<Message>;

// By convention both the type and the sender are the sending object, info
// key 1 holds the kind and keys 2 and 3 the payload.
class Message {
public:
    // keepAlive (optional) holds the sender alive while the message waits
    // in the queue.
    Message(const void* type, const void* sender, std::shared_ptr<const void> keepAlive = {});
    static MessagePtr Create(const void* sender, std::shared_ptr<const void> keepAlive = {})
    {
        return std::make_shared<Message>(sender, sender, std::move(keepAlive));
    }

    // Sets or replaces an entry.
    void AddInfo(qint64 key, const QVariant& value) { mInfo.insert(key, value); }
    // The entry's value; an invalid QVariant when missing.
    QVariant Info(qint64 key) const { return mInfo.value(key); }
    bool HasInfo(qint64 key) const { return mInfo.contains(key); }
    qint64 InfoCount() const { return mInfo.size(); }
    const QMap<qint64, QVariant>& Entries() const { return mInfo; }
    const void* MessageType() const { return mType; }
    const void* Sender() const { return mSender; }
    // The kind (info entry 1) as an integer, -1 when missing.
    qint64 Kind() const;
    QString ToString() const;

private:
    const void* mType;
    const void* mSender;
    std::shared_ptr<const void> mKeepAlive;
    QMap<qint64, QVariant> mInfo;
};

class MessageReceiver {
public:
    MessageReceiver() = default;
    MessageReceiver(const MessageReceiver&) = delete;
    MessageReceiver& operator=(const MessageReceiver&) = delete;
    // Forgets the receiver (ForgetReceiver), so the registry never keeps a
    // dangling pointer. A subclass that can be destroyed while another
    // thread sends to it calls ForgetReceiver(this) first in its own
    // destructor, before its own members go.
    virtual ~MessageReceiver();
    virtual void ReceiveMessage(Message& message) = 0;
};

// Registers the receiver for one type (a second registration is ignored).
void RegisterForMessage(MessageReceiver* receiver, const void* type);
// Removes the receiver from every type. A delivery already under way (a
// snapshot taken before the call) still reaches it.
void UnregisterReceiver(MessageReceiver* receiver);
// Unregisters the receiver and stops every delivery to it, waiting for
// deliveries running on other threads to return. After it the receiver is
// never called again and may be destroyed. Never call it while holding a
// lock that such a delivery might need (LinesLock, for one).
void ForgetReceiver(MessageReceiver* receiver);

namespace MessageCentre {

// Delivers at once to the receivers registered for the message's type
// (snapshot taken at the call), on the calling thread. A receiver's
// exception stops the delivery and reaches the caller.
void SendMessage(const MessagePtr& message);
// Defers delivery to the main thread's event loop. Dropped when nobody has
// ever registered, or when the message is null.
void QueueMessage(const MessagePtr& message);
// Whether a waiting message has this type and Info(key) == value (integers
// by value, everything else by QVariant equality).
bool IsMessageInQueue(const void* type, qint64 key, const QVariant& value);
MessagePtr FindMessageInQueue(const void* type, qint64 key, const QVariant& value);

// Diagnostics and tests.
qint64 QueueLength();
bool IsQueueArmed();
bool IsTypeRegistered(const void* type);
bool IsRegistered(MessageReceiver* receiver, const void* type);
// Delivers the oldest queued message now (as one timer tick would).
// Returns false when the queue was empty. Main thread only.
bool DeliverNextQueuedMessage();

} // namespace MessageCentre

} // namespace SyntaxArea
