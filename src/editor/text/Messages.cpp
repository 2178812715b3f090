/*
 * Delivers messages to the receivers registered for their type pointer, either at once on the
 * sender's thread or through a queue that the main thread's event loop drains one message per
 * tick. Registry and queue share one mutex, which is released before a receiver runs, so receivers
 * may send, queue and register in turn. Each receiver has one shared slot recording the threads
 * now delivering to it, which lets a receiver being forgotten wait until other threads have left
 * it.
 */
#include "editor/text/Messages.h"
#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace SyntaxArea {

namespace {

struct Slot {
    // Null once the receiver is forgotten; snapshots may still hold the slot.
    MessageReceiver* Target = nullptr;
    // A nested delivery on the same thread adds a second entry.
    std::vector<std::thread::id> InFlight; // threads delivering to Target right now
};
using SlotPtr = std::shared_ptr<Slot>;

// Process-wide registry and queue; created on first use, never destroyed.
struct Centre {
    std::mutex Mutex;
    std::condition_variable Idle;
    // Set by the first registration and never cleared; until then messages are dropped, not
    // queued.
    bool RegistryExists = false;
    QHash<const void*, std::vector<SlotPtr>> ReceiversForType;
    QHash<MessageReceiver*, SlotPtr> Slots;
    std::deque<MessagePtr> Queue;
    // True while a tick is pending or delivering, so further messages only join the queue.
    bool Armed = false;

    // The pointer holds only under Mutex, as a change to the hash can move the lists.
    std::vector<SlotPtr>* Find(const void* type)
    {
        auto it = ReceiversForType.find(type);
        return it == ReceiversForType.end() ? nullptr : &it.value();
    }
    SlotPtr SlotOf(MessageReceiver* r) { return Slots.value(r); }
};

Centre& TheCentre()
{
    static Centre* centre = new Centre;
    return *centre;
}

bool SameValue(const QVariant& a, const QVariant& b)
{
    // An invalid value equals only another invalid one.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    auto isInt = [](const QVariant& v) {
        switch (v.typeId()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
        case QMetaType::Bool:
            return true;
        default:
            return false;
        }
    };
    // Integer types compare by value, so an int 5 matches a qint64 5 and true matches 1.
    if (isInt(a) && isInt(b))
        return a.toLongLong() == b.toLongLong();
    return a == b;
}

void ScheduleTick();

void Tick()
{
    Centre& c = TheCentre();
    MessagePtr message;
    {
        std::lock_guard lock(c.Mutex);
        // DeliverNextQueuedMessage may have emptied the queue since this tick was scheduled.
        if (c.Queue.empty()) {
            c.Armed = false;
            return;
        }
        message = c.Queue.front();
        c.Queue.pop_front();
    }
    // Re-arm (or switch off) on every exit, also when a receiver throws.
    struct Rearm {
        ~Rearm()
        {
            Centre& c = TheCentre();
            bool more;
            {
                std::lock_guard lock(c.Mutex);
                more = !c.Queue.empty();
                c.Armed = more;
            }
            // Called after the lock is released, because ScheduleTick may take the same
            // non-recursive mutex.
            if (more)
                ScheduleTick();
        }
    } rearm;
    MessageCentre::SendMessage(message);
}

void ScheduleTick()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application the messages stay queued, and clearing Armed lets the next
    // QueueMessage try again.
    if (!app) {
        std::lock_guard lock(TheCentre().Mutex);
        TheCentre().Armed = false;
        return;
    }
    // A queued call runs on the main thread whatever thread arms the queue.
    QMetaObject::invokeMethod(app, [] { Tick(); }, Qt::QueuedConnection);
}

// The target check and the InFlight entry happen under one lock, so Unregister either clears
// Target first or sees this delivery and waits for it.
void Deliver(const SlotPtr& slot, Message& message)
{
    Centre& c = TheCentre();
    const auto me = std::this_thread::get_id();
    MessageReceiver* target;
    {
        std::lock_guard lock(c.Mutex);
        target = slot->Target;
        if (!target)
            return; // destroyed since the snapshot
        slot->InFlight.push_back(me);
    }
    struct Done {
        const SlotPtr& S;
        std::thread::id Me;
        ~Done()
        {
            Centre& c = TheCentre();
            std::lock_guard lock(c.Mutex);
            // Removes a single entry, so an outer delivery on the same thread stays counted.
            auto it = std::find(S->InFlight.begin(), S->InFlight.end(), Me);
            if (it != S->InFlight.end())
                S->InFlight.erase(it);
            c.Idle.notify_all();
        }
    } done{slot, me};
    target->ReceiveMessage(message);
}

void Unregister(MessageReceiver* receiver, bool forget)
{
    Centre& c = TheCentre();
    std::unique_lock lock(c.Mutex);
    if (!c.RegistryExists)
        return;
    SlotPtr slot = c.SlotOf(receiver);
    if (!slot)
        return;
    for (auto it = c.ReceiversForType.begin(); it != c.ReceiversForType.end();) {
        auto& list = it.value();
        list.erase(std::remove(list.begin(), list.end(), slot), list.end());
        if (list.empty())
            it = c.ReceiversForType.erase(it);
        else
            ++it;
    }
    if (!forget)
        return; // the slot stays until destruction: a delivery under way still reaches it
    c.Slots.remove(receiver);
    slot->Target = nullptr;
    const auto me = std::this_thread::get_id();
    // The wait releases the mutex so that Done can remove its entries. Entries of the calling
    // thread don't count: a receiver forgotten inside its own ReceiveMessage would otherwise wait
    // for itself forever.
    c.Idle.wait(lock, [&] {
        return std::all_of(slot->InFlight.begin(), slot->InFlight.end(), [&](auto id) { return id == me; });
    });
}

} // namespace

// ---- Message

Message::Message(const void* type, const void* sender, std::shared_ptr<const void> keepAlive)
    : mType(type), mSender(sender), mKeepAlive(std::move(keepAlive))
{
}

// Gives -1 when entry 1 is absent or doesn't convert to a number.
qint64 Message::Kind() const
{
    const QVariant v = Info(1);
    bool ok = false;
    const qint64 k = v.toLongLong(&ok);
    return ok ? k : -1;
}

QString Message::ToString() const
{
    QString s = QStringLiteral("Type: 0x%1\n").arg(reinterpret_cast<quintptr>(mType), 0, 16);
    for (auto it = mInfo.cbegin(); it != mInfo.cend(); ++it) {
        const QVariant& v = it.value();
        QString text = v.toString();
        // Values with no string form show their type name; a string that is really empty stays
        // empty.
        if (text.isEmpty() && v.isValid() && !v.canConvert<QString>())
            text = QString::fromLatin1(v.typeName());
        s += QStringLiteral("%1: %2\n").arg(it.key()).arg(text);
    }
    return s;
}

// ---- registry

MessageReceiver::~MessageReceiver()
{
    Unregister(this, true);
}

// Registering twice for a type has no further effect, so a message reaches the receiver once.
void RegisterForMessage(MessageReceiver* receiver, const void* type)
{
    if (!receiver)
        return;
    Centre& c = TheCentre();
    std::lock_guard lock(c.Mutex);
    c.RegistryExists = true;
    SlotPtr slot = c.SlotOf(receiver);
    if (!slot) {
        slot = std::make_shared<Slot>();
        slot->Target = receiver;
        c.Slots.insert(receiver, slot);
    }
    auto& list = c.ReceiversForType[type];
    if (std::find(list.begin(), list.end(), slot) == list.end())
        list.push_back(slot);
}

void UnregisterReceiver(MessageReceiver* receiver)
{
    Unregister(receiver, false);
}

// By the time ~MessageReceiver runs, the derived part is gone, so a class receiving on other
// threads must call this first in its own destructor. The base destructor then finds no slot and
// returns.
void ForgetReceiver(MessageReceiver* receiver)
{
    Unregister(receiver, true);
}

namespace MessageCentre {

void SendMessage(const MessagePtr& message)
{
    if (!message)
        return;
    Centre& c = TheCentre();
    std::vector<SlotPtr> snapshot;
    {
        std::lock_guard lock(c.Mutex);
        if (!c.RegistryExists)
            return;
        auto* list = c.Find(message->MessageType());
        if (!list)
            return;
        // The copy fixes who gets this message: receivers registered during the send miss it,
        // those merely unregistered still get it, and Deliver skips forgotten ones.
        snapshot = *list;
    }
    for (const auto& slot : snapshot)
        Deliver(slot, *message);
}

void QueueMessage(const MessagePtr& message)
{
    Centre& c = TheCentre();
    bool arm = false;
    {
        std::lock_guard lock(c.Mutex);
        if (!c.RegistryExists || !message)
            return;
        c.Queue.push_back(message);
        if (!c.Armed) {
            c.Armed = true;
            arm = true;
        }
    }
    if (arm)
        ScheduleTick();
}

// Returns the oldest match. A message being delivered has already left the queue and isn't found.
MessagePtr FindMessageInQueue(const void* type, qint64 key, const QVariant& value)
{
    Centre& c = TheCentre();
    std::lock_guard lock(c.Mutex);
    for (const auto& m : c.Queue)
        if (m->MessageType() == type && SameValue(m->Info(key), value))
            return m;
    return nullptr;
}

bool IsMessageInQueue(const void* type, qint64 key, const QVariant& value)
{
    return FindMessageInQueue(type, key, value) != nullptr;
}

qint64 QueueLength()
{
    Centre& c = TheCentre();
    std::lock_guard lock(c.Mutex);
    return static_cast<qint64>(c.Queue.size());
}

bool IsQueueArmed()
{
    Centre& c = TheCentre();
    std::lock_guard lock(c.Mutex);
    return c.Armed;
}

bool IsTypeRegistered(const void* type)
{
    Centre& c = TheCentre();
    std::lock_guard lock(c.Mutex);
    // Presence is enough, since Unregister erases lists that become empty.
    return c.Find(type) != nullptr;
}

bool IsRegistered(MessageReceiver* receiver, const void* type)
{
    Centre& c = TheCentre();
    std::lock_guard lock(c.Mutex);
    auto* list = c.Find(type);
    if (!list)
        return false;
    SlotPtr slot = c.SlotOf(receiver);
    return slot && std::find(list->begin(), list->end(), slot) != list->end();
}

// Delivers on the calling thread without waiting for a tick, and returns true even if the message
// has no receiver. Armed is left alone; a pending tick copes with an empty queue.
bool DeliverNextQueuedMessage()
{
    Centre& c = TheCentre();
    MessagePtr message;
    {
        std::lock_guard lock(c.Mutex);
        if (c.Queue.empty())
            return false;
        message = c.Queue.front();
        c.Queue.pop_front();
    }
    SendMessage(message);
    return true;
}

} // namespace MessageCentre

} // namespace SyntaxArea
