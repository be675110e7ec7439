/*
 * Reads or changes one company's dispatch settings from the command line. It checks the action and
 * key first, then looks up the company in the catalog. It reads that company's settings file in
 * the configured settings folder through a SettingsStore built with the installation's scramble
 * key. A set changes one key in memory and writes the whole file back. Both set and get then print
 * each chosen key as KEY=value.
 */
#include "cli/ConfigCommand.h"

#include "app/CompanyCatalog.h"
#include "app/Installation.h"
#include "cli/OptionValues.h"
#include "cli/PasswordSource.h"
#include "common/QuorvelError.h"
#include "settings/DispatchSettingKeys.h"
#include "settings/FileName.h"
#include "settings/SettingsFolder.h"
#include "settings/SettingsStore.h"

namespace quorvel::cli {

namespace {
const QCommandLineOption companyOption(QStringLiteral("company"), QStringLiteral("Company code."),
                                       QStringLiteral("CODE"));
const QCommandLineOption userOption(QStringLiteral("user"),
                                    QStringLiteral("User ID whose name fills an unset NAME (default: none)."),
                                    QStringLiteral("ID"));

// A value argument that stands for one line of standard input.
constexpr auto kFromStandardInput = "-";

// What the settings file holds for a key that is not there.
const QString kNotSet = QStringLiteral("N");

// Keys match whatever their case and come back spelled as in the known list, which set and text
// then use. An unknown key fails with usage status and a list of the valid keys.
QString canonicalKey(const QString& key)
{
    for (const QString& known : settings::DispatchSettingKeys::keys()) {
        if (known.compare(key, Qt::CaseInsensitive) == 0)
            return known;
    }
    throw UsageError(QStringLiteral("unknown setting '%1'; the settings are: %2")
                         .arg(key, settings::DispatchSettingKeys::keys().join(QStringLiteral(", "))));
}
} // namespace

void ConfigCommand::configure(QCommandLineParser& parser) const
{
    parser.addPositionalArgument(QStringLiteral("action"), QStringLiteral("get or set."),
                                 QStringLiteral("get|set"));
    parser.addPositionalArgument(QStringLiteral("key"),
                                 QStringLiteral("The setting; get without one lists all."),
                                 QStringLiteral("[KEY]"));
    parser.addPositionalArgument(
        QStringLiteral("value"),
        QStringLiteral("set: the new value; \"-\" reads it from standard input (one line; on a terminal "
                       "without echo), which keeps a password off the command line."),
        QStringLiteral("[VALUE|-]"));
    parser.addOptions({companyOption, userOption});
}

int ConfigCommand::run(const QCommandLineParser& parser, CliContext& context)
{
    const QStringList args = parser.positionalArguments();
    const QString action = args.value(0);
    const bool isGet = action == QLatin1String("get");
    if (!isGet && action != QLatin1String("set"))
        throw UsageError(QStringLiteral("give an action: get [KEY] or set KEY VALUE"));
    // get takes the action and at most one key, while set needs exactly action, key and value.
    // Example: "set KEY" has two arguments and is refused, so an empty value has to be given as
    // "".
    if (isGet ? args.size() > 2 : args.size() != 3)
        throw UsageError(isGet ? QStringLiteral("get takes at most one setting")
                               : QStringLiteral("set takes a setting and its value (\"\" for empty)"));
    // The key is checked before the company, so a misspelled key fails even when --company is also
    // wrong.
    const QStringList keys =
        args.size() > 1 ? QStringList{canonicalKey(args[1])} : settings::DispatchSettingKeys::keys();
    const QString code = OptionValues::required(parser, companyOption);
    // Without --user, the not-set marker goes where the user ID would. A given ID is upper-cased.
    const QString userId = parser.isSet(userOption) ? parser.value(userOption).toUpper() : kNotSet;

    const Installation installation = Installation::locate(context.programFolder, context.iniPath);
    {
        CompanyCatalog catalog;
        catalog.open(installation.basePath());
        if (!catalog.select(code))
            throw UsageError(
                QStringLiteral("there is no company '%1' (quorvel-cli companies lists them)").arg(code));
    }

    // The settings folder as the dispatch window uses it when it is shown.
    const settings::SettingsFolder folder(installation.settings().configDir);
    const QString filePath = folder.filePath(
        settings::getFileName(settings::kSettingsFileName, settings::kSettingsFileExtension, code));
    const settings::SettingsStore store(installation.settings().scrambleKey);
    settings::DispatchSettings values;
    values.tempDir = folder.path();
    // tempDir is filled with the settings folder before the stored values are read into the same
    // struct.
    store.read(filePath, userId, values);

    if (!isGet) {
        // Read only now, so that a mistake in the call or the company is reported before any prompt.
        const QString value = args[2] == QLatin1String(kFromStandardInput)
                                  ? PasswordSource::readStandardInput(
                                        QStringLiteral("%1: ").arg(keys.constFirst()), context.err)
                                  : args[2];
        // A value the setting does not accept becomes a usage error, with exit status 2 and the
        // command's help.
        try {
            settings::DispatchSettingKeys::set(values, keys.constFirst(), value);
        } catch (const QuorvelError& e) {
            throw UsageError(e.text());
        }
        // The folder is created only when something is written, so get never creates it.
        folder.ensureExists();
        store.write(filePath, values);
    }
    // After a set, this echoes the key with the value just put into values.
    for (const QString& key : keys)
        context.out << key << '=' << settings::DispatchSettingKeys::text(values, key) << '\n';
    return exitcode::ok;
}

} // namespace quorvel::cli
