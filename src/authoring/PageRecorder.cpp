#include "authoring/PageRecorder.h"

#include "execution/page/AnsweringPage.h"
#include "execution/page/FormKey.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

const QString ScriptName = QStringLiteral("quillan-recorder");

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString newMark()
{
    QString mark = QStringLiteral("quillan-step-");
    for (int part = 0; part < 4; ++part)
        mark += QString::number(QRandomGenerator::system()->generate(), 16);
    return mark + QLatin1Char(':');
}

/// The form as the runner reads its key: the name where that name alone finds it, else the position.
QString formKeyOf(const QJsonObject& form)
{
    const QString name = form.value(QLatin1String("name")).toString();
    if (form.value(QLatin1String("nameFindsIt")).toBool() && FormKey::fromText(name) == FormKey::named(name))
        return name;
    const int position = form.value(QLatin1String("position")).toInt();
    return position == 0 ? QString() : QString::number(position);
}

} // namespace

// A world of its own: the page's scripts reach neither the recorder's listeners nor its console.
const quint32 PageRecorder::World = QWebEngineScript::UserWorld;

// The steps come as console messages of the recorder's world: the engine hands them over in order with
// the page's own requests, so the button that sends a form is noted before the next document can replace
// the recorder, with no channel object on a page that navigates.
PageRecorder::PageRecorder(AnsweringPage& page, QObject* parent)
    : QObject(parent), m_page(&page), m_mark(newMark())
{
    page.setConsoleTap([this](const QString& message) { return takeMessage(message); });
}

PageRecorder::~PageRecorder()
{
    stop();
    if (m_page)
        m_page->setConsoleTap({});
}

bool PageRecorder::takeMessage(const QString& message)
{
    if (!message.startsWith(m_mark))
        return false;
    // Taken even when stopped: a step holds what was typed, a password too, and no log gets it.
    if (m_recording) {
        if (const auto step = stepOf(message.mid(m_mark.size())))
            Q_EMIT stepTaken(*step);
    }
    return true;
}

void PageRecorder::start()
{
    if (m_recording || !m_page)
        return;
    m_recording = true;
    static const QString recorder = readResource(QStringLiteral(":/authoring/Recorder.js"));
    const QByteArray mark = QJsonDocument(QJsonArray{m_mark}).toJson(QJsonDocument::Compact);
    const QString source = QString(recorder).replace(QLatin1String("QUILLAN_MARK"),
                                                     QString::fromUtf8(mark.mid(1, mark.size() - 2)));
    QWebEngineScript script;
    script.setName(ScriptName);
    script.setSourceCode(source);
    script.setWorldId(World);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    m_page->scripts().insert(script);
    // The document shown now was made before the script was there.
    m_page->runJavaScript(source, World);
    Q_EMIT recordingChanged(true);
}

void PageRecorder::stop()
{
    if (!m_recording)
        return;
    m_recording = false;
    if (m_page) {
        for (const QWebEngineScript& script : m_page->scripts().find(ScriptName))
            m_page->scripts().remove(script);
        // The document shown now keeps the recorder's listeners: they go quiet.
        m_page->runJavaScript(
            QStringLiteral("if (window.quillanRecorder) window.quillanRecorder.on = false;"), World);
    }
    Q_EMIT recordingChanged(false);
}

std::optional<RecordedStep> PageRecorder::stepOf(const QString& json)
{
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString kind = object.value(QLatin1String("kind")).toString();
    RecordedStep step;
    if (kind == QLatin1String("link")) {
        step.kind = RecordedStep::Kind::Link;
        step.position = object.value(QLatin1String("position")).toInt(-1);
        return step.position >= 0 ? std::optional(step) : std::nullopt;
    }
    const QJsonObject form = object.value(QLatin1String("form")).toObject();
    if (form.isEmpty())
        return std::nullopt;
    step.formKey = formKeyOf(form);
    step.type = object.value(QLatin1String("type")).toString();
    step.element = object.value(QLatin1String("name")).toString();
    if (kind == QLatin1String("value")) {
        step.kind = RecordedStep::Kind::Value;
        step.value = object.value(QLatin1String("value")).toString();
    } else if (kind == QLatin1String("list")) {
        step.kind = RecordedStep::Kind::List;
        for (const QJsonValue& option : object.value(QLatin1String("options")).toArray())
            step.options.append(
                {option[QLatin1String("position")].toInt(), option[QLatin1String("text")].toString()});
    } else if (kind == QLatin1String("checkbox")) {
        step.kind = RecordedStep::Kind::Checkbox;
        step.checked = object.value(QLatin1String("checked")).toBool();
    } else if (kind == QLatin1String("radio")) {
        step.kind = RecordedStep::Kind::Radio;
        step.position = object.value(QLatin1String("position")).toInt();
    } else if (kind == QLatin1String("submit")) {
        step.kind = RecordedStep::Kind::Submit;
    } else {
        return std::nullopt;
    }
    return step;
}
