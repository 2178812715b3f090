/*
 * Gives the encoding views a common layout and a way to convert large inputs without blocking the
 * window. RunConversion works at once on small inputs and passes large ones to
 * BackgroundConversion, which runs them on the global thread pool and posts the outcome back to
 * its own thread. Two guards drop stale work: a cancel flag the worker can see, and a generation
 * number checked when the posted outcome arrives.
 */
#include "tools/encoding/ui/EncodingViewSupport.h"
#include <QPushButton>

namespace EncodingViews {

TransformView::Design TextDesign(int cardHeight, int inputTop, int inputHeight, int outputTop, int outputHeight)
{
    TransformView::Design d;
    d.cardHeight = cardHeight;
    d.inputTop = inputTop;
    d.inputHeight = inputHeight;
    d.outputTop = outputTop;
    d.outputHeight = outputHeight;
    d.lineNumbers = false; // plain text in and out
    d.inputCaption = QStringLiteral("Input");
    d.outputCaption = QStringLiteral("Output");
    d.inputLanguage = QStringLiteral("text");
    d.outputLanguage = QStringLiteral("text");
    d.delayMs = ConvertDelayMs;
    return d;
}

void DropOpenFileButton(TransformView* view)
{
    view->SetOpensFiles(false);
    view->SelectFileButton()->hide();
}

} // namespace EncodingViews

#include "common/Format.h"
#include <QMetaObject>
#include <mutex>
#include <QThreadPool>

namespace EncodingViews {

// Shared by the runner and its workers, so it outlives the runner; owner is read and cleared under
// the lock.
struct BackgroundConversion::Link {
    std::mutex lock;
    BackgroundConversion* owner = nullptr;
};

BackgroundConversion::BackgroundConversion(QObject* parent) : QObject(parent), mLink(std::make_shared<Link>())
{
    mLink->owner = this;
}

BackgroundConversion::~BackgroundConversion()
{
    Cancel();
    // Waits for a worker that is just posting its outcome; workers that come later find a null
    // owner and give up.
    const std::lock_guard<std::mutex> guard(mLink->lock);
    mLink->owner = nullptr;
}

void BackgroundConversion::Cancel()
{
    if (mCancel)
        mCancel->store(true);
    // Only this reference goes; the worker holds its own, so the flag stays valid for it.
    mCancel.reset();
    // Covers an outcome already posted, which the flag can no longer stop. If run 1 has posted and
    // a second Start raises the number to 2, the outcome of run 1 finds 1 != 2 and returns.
    ++mGeneration;
    mRunning = false;
}

void BackgroundConversion::Start(Work work, Done done)
{
    Cancel();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    mCancel = cancel;
    mRunning = true;
    const quint64 generation = mGeneration;
    QThreadPool::globalInstance()->start([link = mLink, cancel, generation, work = std::move(work),
                                          done = std::move(done)] {
        EncodingLogic::Result result;
        try {
            result = work(cancel.get());
        } catch (const EncodingLogic::Cancelled&) {
            return;
        } catch (const std::bad_alloc&) {
            // Running out of memory is reported as an ordinary error result.
            result = EncodingLogic::Result{{}, EncodingLogic::TooLargeMessage(), true};
        }
        if (cancel->load())
            return;
        // Posted while the runner is known to live; Qt drops the call if the
        // runner is deleted before it runs.
        const std::lock_guard<std::mutex> guard(link->lock);
        BackgroundConversion* owner = link->owner;
        if (!owner)
            return;
        QMetaObject::invokeMethod(
            owner,
            [owner, generation, done, result = std::move(result)] {
                if (owner->mGeneration != generation)
                    return;
                // The state is cleared before done is called, so a new run started by done is not
                // wiped out afterwards.
                owner->mRunning = false;
                owner->mCancel.reset();
                done(result);
                emit owner->Finished();
            },
            Qt::QueuedConnection);
    });
}

QString WorkingStatus(qsizetype chars)
{
    return QStringLiteral("Converting ") + Gearloft::FormatCount(chars) + QStringLiteral(" characters...");
}

} // namespace EncodingViews

EncodingTransformView::EncodingTransformView(const Design& design, QWidget* parent)
    : TransformView(design, parent), mConversion(new EncodingViews::BackgroundConversion(this))
{
}

TransformView::Result EncodingTransformView::RunConversion(const QString& input,
                                                           EncodingViews::BackgroundConversion::Work work)
{
    if (input.size() < EncodingViews::BackgroundChars) {
        // An older large run must not overwrite the output of this newer, small input.
        mConversion->Cancel();
        // There is no flag on this path, so the work has to accept a null cancel pointer. An input
        // of 524287 characters still comes here; 524288 go to the worker.
        return EncodingViews::ToViewResult(work(nullptr));
    }
    mConversion->Start(std::move(work), [this](const EncodingLogic::Result& r) {
        SetOutput(r.output);
        SetStatus(r.status, r.isError);
    });
    return {OutputText(), EncodingViews::WorkingStatus(input.size()), false, -1};
}
