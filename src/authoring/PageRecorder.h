#pragma once

#include "authoring/RecordedStep.h"

#include <QObject>
#include <QPointer>

class AnsweringPage;

/// Recording: what the person does in a page (typing into fields, choosing options, ticking boxes,
/// pressing a submit button, following a link) becomes steps, in the order done, for the script list.
/// Only their own input counts: the page's scripts can neither make a step nor see the recorder. It
/// follows the page from document to document until stopped.
class PageRecorder : public QObject
{
    Q_OBJECT
public:
    /// The world of the page's documents in which the recorder runs, apart from the page's own scripts.
    static const quint32 World;

    explicit PageRecorder(AnsweringPage& page, QObject* parent = nullptr);
    ~PageRecorder() override;

    bool isRecording() const { return m_recording; }
    /// From the document shown now on, and every document after it.
    void start();
    void stop();

    /// A step as the recorder's page script reports it (JSON text); anything else is ignored.
    static std::optional<RecordedStep> stepOf(const QString& json);

Q_SIGNALS:
    void stepTaken(const RecordedStep& step);
    void recordingChanged(bool recording);

private:
    bool takeMessage(const QString& message);

    QPointer<AnsweringPage> m_page;
    /// Opens every message of the recorder's: the page's scripts cannot read it, so cannot forge a step.
    const QString m_mark;
    bool m_recording = false;
};
