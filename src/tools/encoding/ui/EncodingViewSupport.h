#pragma once
// Small helpers the encoding views share on top of the kit.
#include "toolkit/TransformView.h"
#include "tools/encoding/EncodingCommon.h"

namespace EncodingViews {

// The kit's design numbers for a text view of this family.
TransformView::Design TextDesign(int cardHeight, int inputTop, int inputHeight, int outputTop, int outputHeight);

// Pause after typing before the input is converted again.
inline constexpr int ConvertDelayMs = 150;

inline TransformView::Result ToViewResult(const EncodingLogic::Result& r)
{
    return {r.output, r.status, r.isError, -1};
}

// Views without an Open File button: the button goes and File > Open File
// does not reach the view (the view moves the other three left itself).
void DropOpenFileButton(TransformView* view);

} // namespace EncodingViews

#include <QObject>
#include <functional>
#include <memory>

namespace EncodingViews {

// Inputs at least this long are converted off the UI thread.
inline constexpr qsizetype BackgroundChars = 1 << 19;

// Runs one conversion at a time on a worker thread. Starting a run cancels
// the one before it; a cancelled or superseded run never reports. The
// outcome arrives on the UI thread.
class BackgroundConversion : public QObject {
    Q_OBJECT
public:
    using Work = std::function<EncodingLogic::Result(const std::atomic<bool>* cancel)>;
    using Done = std::function<void(const EncodingLogic::Result&)>;

    explicit BackgroundConversion(QObject* parent = nullptr);
    ~BackgroundConversion() override;

    void Start(Work work, Done done);
    void Cancel();
    bool Running() const { return mRunning; }

signals:
    // A run reported (tests wait for this).
    void Finished();

private:
    struct Link; // lets a worker reach the runner while it lives
    std::shared_ptr<Link> mLink;
    std::shared_ptr<std::atomic<bool>> mCancel;
    quint64 mGeneration = 0;
    bool mRunning = false;
};

// "Converting 1,234,567 characters..." while a run is under way.
QString WorkingStatus(qsizetype chars);

} // namespace EncodingViews

// A transform view of this family: Transform hands its conversion to
// RunConversion, which converts small inputs at once and large ones on a
// worker thread (the old output stays and the status says what is going on
// until the new result arrives).
class EncodingTransformView : public TransformView {
    Q_OBJECT
public:
    EncodingTransformView(const Design& design, QWidget* parent = nullptr);
    EncodingViews::BackgroundConversion* Conversion() const { return mConversion; }

protected:
    Result RunConversion(const QString& input, EncodingViews::BackgroundConversion::Work work);

private:
    EncodingViews::BackgroundConversion* mConversion;
};
