#pragma once

#include <QString>

namespace quorvel::settings {

// The per-company files in the settings folder, each named through getFileName.
inline const QString kSettingsFileName = QStringLiteral("quorvel");
inline const QString kSettingsFileExtension = QStringLiteral("ini");
inline const QString kMailTemplateName = QStringLiteral("QuorvelMemo");
inline const QString kPasswordTemplateName = QStringLiteral("QuorvelPassMemo");
inline const QString kTemplateExtension = QStringLiteral("txt");

// name + "_" + companyCode + "." + extension. The company code comes from the payroll database, so a code
// holding a path separator (or NUL) is refused with QuorvelError: it would put the file outside the
// settings folder.
QString getFileName(const QString& name, const QString& extension, const QString& companyCode);

} // namespace quorvel::settings
