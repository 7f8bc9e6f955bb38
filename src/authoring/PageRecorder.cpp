#include "authoring/PageRecorder.h"

#include "execution/page/FormKey.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebChannel>
#include <QWebEnginePage>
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

QString recorderSource()
{
    static const QString source = readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                                  QLatin1Char('\n') + readResource(QStringLiteral(":/authoring/Recorder.js"));
    return source;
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

// A world of its own: the page's scripts reach neither the channel nor the recorder's listeners.
const quint32 PageRecorder::World = QWebEngineScript::UserWorld;

/// What the recorder's page script calls through the channel.
class PageRecorder::Bridge : public QObject
{
    Q_OBJECT
public:
    explicit Bridge(PageRecorder& recorder) : QObject(&recorder), m_recorder(recorder) {}

    Q_INVOKABLE void note(const QString& json)
    {
        if (!m_recorder.m_recording)
            return;
        if (const auto step = PageRecorder::stepOf(json))
            Q_EMIT m_recorder.stepTaken(*step);
    }

private:
    PageRecorder& m_recorder;
};

PageRecorder::PageRecorder(QWebEnginePage& page, QObject* parent)
    : QObject(parent), m_page(&page), m_channel(new QWebChannel(this)), m_bridge(new Bridge(*this))
{
    m_channel->registerObject(QStringLiteral("recorder"), m_bridge);
}

PageRecorder::~PageRecorder()
{
    stop();
}

void PageRecorder::start()
{
    if (m_recording || !m_page)
        return;
    m_recording = true;
    m_page->setWebChannel(m_channel, World);
    QWebEngineScript script;
    script.setName(ScriptName);
    script.setSourceCode(recorderSource());
    script.setWorldId(World);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    m_page->scripts().insert(script);
    // The document shown now was made before the script was there.
    m_page->runJavaScript(recorderSource(), World);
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
        m_page->setWebChannel(nullptr, World);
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

#include "PageRecorder.moc"
