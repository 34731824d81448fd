#include "TAdminCommands.h"

#include "EAppServerError.h"
#include "TAppServerEngine.h"
#include "TCatalogueImporter.h"
#include "TCompanyStore.h"
#include "TDemoWorld.h"
#include "THttpService.h"
#include "TOfficialCatalogue.h"
#include "TUserStore.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QUrl>
#include <cstdio>
#include <iostream>
#include <string>

namespace {
// The database as shown in messages: a URL without its password.
QString shown(const QString &location)
{
    if (!TDatabase::IsPostgresLocation(location))
        return location;
    QUrl url(location);
    url.setPassword(QString());
    return url.toString();
}
} // namespace

TAdminCommands::TAdminCommands() : m_out(stdout), m_err(stderr)
{}

QString TAdminCommands::Option(const QString &name) const
{
    return m_options.value(name);
}

int TAdminCommands::Usage(const QString &problem)
{
    if (!problem.isEmpty())
        m_err << problem << Qt::endl;
    m_err << QStringLiteral(
                 "Uso:\n"
                 "  tolvane-server init --db DB\n"
                 "  tolvane-server demo --db DB\n"
                 "  tolvane-server add-company --db DB --company N --name NOMBRE [--nit NIT] [--areas S|N] [--group "
                 "S|N]\n"
                 "  tolvane-server set-company --db DB --company N [--name NOMBRE] [--nit NIT] [--logo ARCHIVO.png]\n"
                 "                 (NIT: solo dígitos, sin puntos ni dígito de verificación; logotipo PNG o JPEG)\n"
                 "  tolvane-server add-user --db DB --user U --companies 1,2   (contraseña por la entrada estándar)\n"
                 "  tolvane-server import-catalogue --db DB --company N (--csv ARCHIVO | --official 60) --process-date "
                 "AAAA-MM-DD\n"
                 "                 --valid-from AAAA-MM-DD [--valid-to AAAA-MM-DD] [--areas \"1:Planta,2:Oficinas\"]\n"
                 "  tolvane-server serve --db DB [--listen 127.0.0.1:PUERTO] [--query-seconds 30] [--max-rows 100000] "
                 "[--max-answer-mb 64]\n"
                 "                 [--max-connections 1000]\n"
                 "DB es la ruta de un archivo SQLite o una URL postgresql://usuario:clave@equipo:puerto/base\n")
          << Qt::flush;
    return 2;
}

int TAdminCommands::Run(const QStringList &arguments)
{
    if (arguments.size() < 2)
        return Usage(QString());
    const QString command = arguments.at(1);
    for (int i = 2; i < arguments.size(); ++i) {
        const QString a = arguments.at(i);
        if (!a.startsWith(QStringLiteral("--")) || i + 1 >= arguments.size())
            return Usage(QStringLiteral("Argumento no reconocido: %1").arg(a));
        m_options.insert(a.mid(2), arguments.at(++i));
    }
    if (Option(QStringLiteral("db")).isEmpty())
        return Usage(QStringLiteral("Falta --db."));
    try {
        if (command == QStringLiteral("init"))
            return Init();
        if (command == QStringLiteral("demo"))
            return Demo();
        if (command == QStringLiteral("add-company"))
            return AddCompany();
        if (command == QStringLiteral("set-company"))
            return SetCompany();
        if (command == QStringLiteral("add-user"))
            return AddUser();
        if (command == QStringLiteral("import-catalogue"))
            return ImportCatalogue();
        if (command == QStringLiteral("serve"))
            return Serve();
        return Usage(QStringLiteral("Comando desconocido: %1").arg(command));
    } catch (const Exception &e) {
        m_err << QStringLiteral("Error: ") << e.Message() << Qt::endl;
        return 1;
    }
}

int TAdminCommands::Init()
{
    TAppServerEngine::ForDatabase(Option(QStringLiteral("db")))->CreateSchema();
    m_out << QStringLiteral("Esquema creado en %1").arg(shown(Option(QStringLiteral("db")))) << Qt::endl;
    return 0;
}

int TAdminCommands::Demo()
{
    auto engine = TAppServerEngine::ForDatabase(Option(QStringLiteral("db")));
    engine->CreateSchema();
    TDemoWorld(engine->Database()).Build();
    m_out << QStringLiteral("Datos de demostración creados en %1 (usuario demo, contraseña demo).")
                 .arg(shown(Option(QStringLiteral("db"))))
          << Qt::endl;
    return 0;
}

std::optional<int> TAdminCommands::CompanyOption() const
{
    bool ok = false;
    const int code = Option(QStringLiteral("company")).toInt(&ok);
    return ok ? std::optional<int>(code) : std::nullopt;
}

std::optional<qint64> TAdminCommands::NitOption() const
{
    if (!m_options.contains(QStringLiteral("nit")))
        return std::nullopt;
    return TCompanyStore::ParseNit(Option(QStringLiteral("nit")));
}

int TAdminCommands::AddCompany()
{
    const std::optional<int> code = CompanyOption();
    if (!code)
        return Usage(QStringLiteral("Falta --company o no es un número."));
    const auto yes = [this](const QString &name) {
        const QString v = Option(name).trimmed().toUpper();
        if (!v.isEmpty() && v != QStringLiteral("S") && v != QStringLiteral("N"))
            throw EAppServerError(400, QStringLiteral("--%1 admite S o N.").arg(name));
        return v == QStringLiteral("S");
    };
    SCompany company;
    company.Code = *code;
    company.Name = Option(QStringLiteral("name"));
    company.Nit = NitOption();
    company.ManageAreas = yes(QStringLiteral("areas"));
    company.InGroup = yes(QStringLiteral("group"));
    auto engine = TAppServerEngine::ForDatabase(Option(QStringLiteral("db")));
    engine->CreateSchema();
    TCompanyStore(engine->Database()).Add(company);
    m_out << QStringLiteral("Empresa %1 registrada.").arg(*code) << Qt::endl;
    return 0;
}

int TAdminCommands::SetCompany()
{
    const std::optional<int> code = CompanyOption();
    if (!code)
        return Usage(QStringLiteral("Falta --company o no es un número."));
    SCompanyChange change;
    QStringList changed;
    if (m_options.contains(QStringLiteral("name"))) {
        change.Name = Option(QStringLiteral("name"));
        changed << QStringLiteral("nombre");
    }
    change.Nit = NitOption();
    if (change.Nit)
        changed << QStringLiteral("NIT");
    if (m_options.contains(QStringLiteral("logo"))) {
        const QString path = Option(QStringLiteral("logo"));
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            throw EAppServerError(400, QStringLiteral("No se puede leer el archivo --logo \"%1\".").arg(path));
        change.Logo = file.readAll();
        changed << QStringLiteral("logotipo");
    }
    if (changed.isEmpty())
        return Usage(QStringLiteral("Indique qué cambiar: --name, --nit o --logo."));
    auto engine = TAppServerEngine::ForDatabase(Option(QStringLiteral("db")));
    engine->CreateSchema();
    TCompanyStore(engine->Database()).Change(*code, change);
    m_out << QStringLiteral("Empresa %1 actualizada: %2.").arg(*code).arg(changed.join(QStringLiteral(", ")))
          << Qt::endl;
    return 0;
}

int TAdminCommands::AddUser()
{
    const QString user = Option(QStringLiteral("user"));
    if (user.isEmpty())
        return Usage(QStringLiteral("Falta --user."));
    QSet<int> companies;
    for (const QString &c : Option(QStringLiteral("companies")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int code = c.trimmed().toInt(&ok);
        if (!ok)
            return Usage(QStringLiteral("Código de empresa no válido en --companies: %1").arg(c));
        companies.insert(code);
    }
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const QString password = QString::fromStdString(line);
    if (password.isEmpty())
        return Usage(QStringLiteral("La contraseña (entrada estándar) está vacía."));
    auto engine = TAppServerEngine::ForDatabase(Option(QStringLiteral("db")));
    engine->CreateSchema();
    TUserStore(engine->Database()).SetUser(user, password, companies);
    m_out << QStringLiteral("Usuario %1 guardado.").arg(user) << Qt::endl;
    return 0;
}

int TAdminCommands::ImportCatalogue()
{
    SCatalogueImport job;
    bool ok = false;
    job.Company = Option(QStringLiteral("company")).toInt(&ok);
    if (!ok)
        return Usage(QStringLiteral("Falta --company o no es un número."));
    const QString csv = Option(QStringLiteral("csv"));
    if (m_options.contains(QStringLiteral("official")) == m_options.contains(QStringLiteral("csv")))
        return Usage(QStringLiteral("Indique --csv ARCHIVO o --official %1 (solo una de las dos).")
                         .arg(TOfficialCatalogue::Names().join(QLatin1Char('|'))));
    if (m_options.contains(QStringLiteral("official"))) {
        if (!TOfficialCatalogue::Names().contains(Option(QStringLiteral("official"))))
            return Usage(
                QStringLiteral("--official debe ser %1.").arg(TOfficialCatalogue::Names().join(QStringLiteral(" o "))));
        job.Csv = TOfficialCatalogue::Text(Option(QStringLiteral("official")));
    } else {
        QFile file(csv);
        if (csv.isEmpty() || !file.open(QIODevice::ReadOnly))
            return Usage(QStringLiteral("No se puede leer el archivo --csv \"%1\".").arg(csv));
        job.Csv = QString::fromUtf8(file.readAll());
    }
    job.ProcessDate = QDate::fromString(Option(QStringLiteral("process-date")), Qt::ISODate);
    job.ValidFrom = QDate::fromString(Option(QStringLiteral("valid-from")), Qt::ISODate);
    if (!job.ProcessDate.isValid() || !job.ValidFrom.isValid())
        return Usage(QStringLiteral("--process-date y --valid-from deben ser fechas AAAA-MM-DD."));
    if (!Option(QStringLiteral("valid-to")).isEmpty()) {
        job.ValidTo = QDate::fromString(Option(QStringLiteral("valid-to")), Qt::ISODate);
        if (!job.ValidTo.isValid())
            return Usage(QStringLiteral("--valid-to debe ser una fecha AAAA-MM-DD."));
    }
    if (m_options.contains(QStringLiteral("areas"))) {
        job.Areas = TCatalogueImporter::ParseAreas(Option(QStringLiteral("areas")));
        if (job.Areas.isEmpty())
            return Usage(QStringLiteral("--areas debe tener la forma \"1:Planta,2:Oficinas\"."));
    }
    auto engine = TAppServerEngine::ForDatabase(Option(QStringLiteral("db")));
    engine->CreateSchema();
    const SCatalogueSummary summary = TCatalogueImporter(engine->Database()).Import(job);
    m_out << QStringLiteral("Catálogo importado: %1 ciclos, %2 estándares, %3 ítems, %4 registros de evaluación.")
                 .arg(summary.Cycles)
                 .arg(summary.Standards)
                 .arg(summary.Items)
                 .arg(summary.Records)
          << Qt::endl;
    return 0;
}

int TAdminCommands::Serve()
{
    QString listen = Option(QStringLiteral("listen"));
    if (listen.isEmpty())
        listen = QStringLiteral("127.0.0.1:8420");
    const int colon = int(listen.lastIndexOf(QLatin1Char(':')));
    bool ok = false;
    const int port = colon > 0 ? listen.mid(colon + 1).toInt(&ok) : 0;
    if (!ok)
        return Usage(QStringLiteral("--listen debe tener la forma equipo:puerto."));
    int seconds = 30;
    int maxRows = 100000;
    if (m_options.contains(QStringLiteral("query-seconds")))
        seconds = Option(QStringLiteral("query-seconds")).toInt(&ok);
    if (!ok || seconds <= 0 || seconds > 3600)
        return Usage(QStringLiteral("--query-seconds debe ser un número de segundos entre 1 y 3600."));
    if (m_options.contains(QStringLiteral("max-rows")))
        maxRows = Option(QStringLiteral("max-rows")).toInt(&ok);
    if (!ok || maxRows <= 0)
        return Usage(QStringLiteral("--max-rows debe ser un número entero positivo."));
    int answerMegabytes = 64;
    if (m_options.contains(QStringLiteral("max-answer-mb")))
        answerMegabytes = Option(QStringLiteral("max-answer-mb")).toInt(&ok);
    if (!ok || answerMegabytes <= 0 || answerMegabytes > 4096)
        return Usage(QStringLiteral("--max-answer-mb debe ser un número de megabytes entre 1 y 4096."));
    SHttpLimits limits;
    if (m_options.contains(QStringLiteral("max-connections")))
        limits.MaxConnections = Option(QStringLiteral("max-connections")).toInt(&ok);
    if (!ok || limits.MaxConnections <= 0)
        return Usage(QStringLiteral("--max-connections debe ser un número entero positivo."));
    auto engine = TAppServerEngine::ForDatabase(Option(QStringLiteral("db")));
    engine->CreateSchema();
    engine->Database().SetClientLimits(seconds * 1000, maxRows, qint64(answerMegabytes) << 20);
    THttpService service(engine, limits);
    const int bound = service.Bind(listen.left(colon), port);
    m_out << QStringLiteral("Sirviendo en http://%1:%2/").arg(listen.left(colon)).arg(bound) << Qt::endl;
    service.Serve();
    return 0;
}
