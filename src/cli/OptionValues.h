#pragma once

#include <QCommandLineParser>

namespace quorvel::cli {

// Reading option values that a command cannot do without.
class OptionValues {
public:
    // The option's value; UsageError "--NAME is required" when it is missing or empty.
    static QString required(const QCommandLineParser& parser, const QCommandLineOption& option);

    // A file to write: required, and its folder must exist (nothing is created on the way).
    static QString outputFile(const QCommandLineParser& parser, const QCommandLineOption& option);

    // Options that several commands take with the same meaning, declared once.
    static const QCommandLineOption& employeeOption(); // --emp NO: one employee
    static const QCommandLineOption& pdfFileOption();  // --out FILE: the PDF file to write
};

} // namespace quorvel::cli
