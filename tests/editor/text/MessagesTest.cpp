/*
 * Checks how messages travel from a sender object to the receivers registered for its address,
 * either sent directly or through the queue. A direct send runs the receivers on the calling
 * thread before it returns, while a queued message waits for a later round of the Qt event loop on
 * the main thread. The message centre is shared by the tests, so each one unregisters or destroys
 * its receivers and empties the queue before it ends; leftovers would reach the next test.
 */
#include "editor/text/Messages.h"
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <thread>

using namespace SyntaxArea;

namespace {

class Recorder : public MessageReceiver {
public:
    std::vector<qint64> Kinds;
    std::function<void(Message&)> OnReceive;
    void ReceiveMessage(Message& message) override
    {
        // Recorded before the callback runs, so a message whose callback throws is still listed.
        Kinds.push_back(message.Kind());
        if (OnReceive)
            OnReceive(message);
    }
};

struct Sender {
    int dummy = 0;
};

MessagePtr Make(const Sender& s, qint64 kind)
{
    // Entry 1 is the one Message::Kind() reads, so the number given here comes back as the kind.
    auto m = Message::Create(&s);
    m->AddInfo(1, kind);
    return m;
}

// Runs the event loop until the queue is empty. It does not return while receivers keep queueing
// new messages.
void DrainQueue()
{
    while (MessageCentre::QueueLength() > 0)
        QCoreApplication::processEvents();
    // One more round after the last delivery; callers expect the queue to be disarmed afterwards.
    QCoreApplication::processEvents();
}

} // namespace

TEST(MessageTest, InfoEntriesAndText)
{
    Sender s;
    Message m(&s, &s);
    EXPECT_EQ(m.InfoCount(), 0);
    EXPECT_FALSE(m.Info(3).isValid());
    EXPECT_EQ(m.Kind(), -1);
    m.AddInfo(1, 2);
    // Adding under a number already in use replaces the value: entry 1 goes from 2 to 4, so the
    // count ends at 2, not 3.
    m.AddInfo(1, 4);
    m.AddInfo(2, QStringLiteral("x"));
    EXPECT_EQ(m.InfoCount(), 2);
    EXPECT_EQ(m.Kind(), 4);
    EXPECT_EQ(m.Sender(), &s);
    EXPECT_TRUE(m.ToString().startsWith(QStringLiteral("Type: ")));
    EXPECT_TRUE(m.ToString().contains(QStringLiteral("2: x\n")));
}

TEST(MessageCentreTest, RegistrationAndSynchronousDelivery)
{
    Sender a, b;
    Recorder r;
    RegisterForMessage(&r, &a);
    // A second registration for the same sender must not double the delivery; kind 1 is recorded
    // once below.
    RegisterForMessage(&r, &a);
    RegisterForMessage(&r, &b);
    MessageCentre::SendMessage(Make(a, 1));
    MessageCentre::SendMessage(Make(b, 2));
    EXPECT_EQ(r.Kinds, (std::vector<qint64>{1, 2}));

    // A receiver answers by adding an entry the sender reads afterwards.
    r.OnReceive = [](Message& m) { m.AddInfo(3, 99); };
    // The test keeps its own pointer to the message, because the answer is written into that same
    // object during the send.
    auto ask = Make(a, 2);
    MessageCentre::SendMessage(ask);
    EXPECT_EQ(ask->Info(3).toInt(), 99);
    r.OnReceive = nullptr;

    // One call ends the registrations for both senders. The final count of 3 is kinds 1, 2 and the
    // asked 2; kind 5 reaches nobody.
    UnregisterReceiver(&r);
    EXPECT_FALSE(MessageCentre::IsTypeRegistered(&a));
    EXPECT_FALSE(MessageCentre::IsTypeRegistered(&b));
    MessageCentre::SendMessage(Make(a, 5));
    EXPECT_EQ(r.Kinds.size(), 3u);

    Recorder never;
    UnregisterReceiver(&never); // no effect
}

TEST(MessageCentreTest, ChangesDuringDeliveryDoNotAffectIt)
{
    Sender a;
    Recorder first, second;
    RegisterForMessage(&first, &a);
    RegisterForMessage(&second, &a);
    // The second receiver is unregistered in the middle of a delivery. It still gets that message,
    // since the set of receivers is settled when the send begins, and misses the next one.
    first.OnReceive = [&](Message&) { UnregisterReceiver(&second); };
    MessageCentre::SendMessage(Make(a, 1));
    EXPECT_EQ(second.Kinds.size(), 1u);
    MessageCentre::SendMessage(Make(a, 1));
    EXPECT_EQ(second.Kinds.size(), 1u);
    UnregisterReceiver(&first);
}

TEST(MessageCentreTest, DestroyedReceiverIsForgotten)
{
    Sender a;
    {
        // No explicit unregistering here: leaving the scope must be enough, as Recorder adds no
        // destructor of its own.
        Recorder r;
        RegisterForMessage(&r, &a);
        EXPECT_TRUE(MessageCentre::IsRegistered(&r, &a));
    }
    EXPECT_FALSE(MessageCentre::IsTypeRegistered(&a));
    MessageCentre::SendMessage(Make(a, 1)); // must not touch the dead receiver
}

// A receiver destroyed while another thread keeps sending to it is never
// called after ForgetReceiver returns.
TEST(MessageCentreTest, ForgetWaitsForDeliveriesOnOtherThreads)
{
    Sender a;
    struct Slow : MessageReceiver {
        std::atomic<int> Calls{0};
        std::atomic<bool> Gone{false};
        std::atomic<bool> CalledAfterGone{false};
        // Must happen in this destructor: by the time the base destructor runs, the atomics and
        // the ReceiveMessage override are already gone, and a delivery on the other thread could
        // still be using them.
        ~Slow() override { ForgetReceiver(this); }
        void ReceiveMessage(Message&) override
        {
            if (Gone)
                CalledAfterGone = true;
            ++Calls;
            // Makes a delivery last long enough that one is probably running when ForgetReceiver
            // is called.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    auto slow = std::make_unique<Slow>();
    RegisterForMessage(slow.get(), &a);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop)
            MessageCentre::SendMessage(Make(a, 1));
    });
    // Waits until the other thread is really delivering; otherwise the receiver could be forgotten
    // before the first send.
    while (slow->Calls < 5)
        std::this_thread::yield();
    ForgetReceiver(slow.get());
    // Set only after ForgetReceiver has returned, so a call that sees it came too late. The sender
    // keeps sending through the pause and through the destruction below, and is stopped last.
    slow->Gone = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(slow->CalledAfterGone);
    slow.reset();
    stop = true;
    sender.join();
}

TEST(MessageCentreTest, QueueDeliversOnePerTickInOrder)
{
    Sender a;
    Recorder r;
    RegisterForMessage(&r, &a);
    MessageCentre::QueueMessage(Make(a, 1));
    MessageCentre::QueueMessage(Make(a, 2));
    // A null message is ignored, hence the length of 2 below.
    MessageCentre::QueueMessage(nullptr);
    EXPECT_EQ(MessageCentre::QueueLength(), 2);
    EXPECT_TRUE(MessageCentre::IsQueueArmed());
    EXPECT_TRUE(MessageCentre::IsMessageInQueue(&a, 1, 2));
    // The value is compared as a number, so an int and a qint64 of 2 both match.
    EXPECT_TRUE(MessageCentre::IsMessageInQueue(&a, 1, qint64(2)));
    EXPECT_FALSE(MessageCentre::IsMessageInQueue(&a, 1, 3));
    // Delivers exactly one message at once, without the event loop; the second stays queued for
    // DrainQueue.
    EXPECT_TRUE(MessageCentre::DeliverNextQueuedMessage());
    EXPECT_EQ(r.Kinds, (std::vector<qint64>{1}));
    DrainQueue();
    EXPECT_EQ(r.Kinds, (std::vector<qint64>{1, 2}));
    EXPECT_FALSE(MessageCentre::IsQueueArmed());
    UnregisterReceiver(&r);
}

TEST(MessageCentreTest, QueuedMessageForUnregisteredReceiverIsDropped)
{
    Sender a;
    Recorder r;
    RegisterForMessage(&r, &a);
    MessageCentre::QueueMessage(Make(a, 7));
    UnregisterReceiver(&r);
    DrainQueue();
    EXPECT_TRUE(r.Kinds.empty());
    // Registering again shows that the message was dropped and not kept for a later receiver.
    RegisterForMessage(&r, &a);
    DrainQueue();
    EXPECT_TRUE(r.Kinds.empty());
    UnregisterReceiver(&r);
}

TEST(MessageCentreTest, QueueFromAnotherThreadArrivesOnMainThread)
{
    Sender a;
    Recorder r;
    std::thread::id deliveredOn;
    r.OnReceive = [&](Message&) { deliveredOn = std::this_thread::get_id(); };
    RegisterForMessage(&r, &a);
    std::thread worker([&] {
        if (!MessageCentre::IsMessageInQueue(&a, 1, 0))
            MessageCentre::QueueMessage(Make(a, 0));
        MessageCentre::SendMessage(Make(a, 1)); // delivered on the worker
    });
    // Joined before the queue is drained, so the recorder is not used by two threads at once. Kind
    // 0 was queued first but arrives second, because the direct send of kind 1 finished on the
    // worker.
    worker.join();
    DrainQueue();
    ASSERT_EQ(r.Kinds.size(), 2u);
    EXPECT_EQ(r.Kinds[0], 1);
    EXPECT_EQ(r.Kinds[1], 0);
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    UnregisterReceiver(&r);
}

TEST(MessageCentreTest, ThrowingReceiverKeepsQueueGoing)
{
    Sender a;
    Recorder r;
    r.OnReceive = [](Message& m) {
        if (m.Kind() == 1)
            throw Gearloft::RuntimeException(QStringLiteral("boom"));
    };
    RegisterForMessage(&r, &a);
    EXPECT_THROW(MessageCentre::SendMessage(Make(a, 1)), Gearloft::RuntimeException);
    MessageCentre::QueueMessage(Make(a, 1));
    MessageCentre::QueueMessage(Make(a, 2));
    // The throwing message has left the queue by the time the exception gets out. Were it still
    // there, draining would meet it again before kind 2.
    EXPECT_THROW(MessageCentre::DeliverNextQueuedMessage(), Gearloft::RuntimeException);
    DrainQueue();
    EXPECT_EQ(r.Kinds.back(), 2);
    UnregisterReceiver(&r);
}
