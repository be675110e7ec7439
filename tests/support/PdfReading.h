#pragma once

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quorvel::test {

// A PDF in memory as poppler's tools read it (pdftotext, pdftoppm, pdffonts, pdfinfo), the way a recipient's
// reader would. Each call writes the document to a file of its own in a temporary folder.
class PdfReading {
public:
    struct Result {
        int exitCode = -1;
        QString output;
    };

    // password: the user password that opens a protected document.
    explicit PdfReading(const QByteArray& pdf, QString password = {}) : m_password(std::move(password))
    {
        m_path = m_dir.filePath(QStringLiteral("document.pdf"));
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf);
    }

    const QString& path() const { return m_path; }

    Result run(const QString& program, QStringList arguments) const
    {
        if (!m_password.isEmpty())
            arguments = QStringList{QStringLiteral("-upw"), m_password} + arguments;
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return {};
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
    }

    // The text as pdftotext extracts it, laid out (-layout) or in reading order.
    QString text(bool layout = false) const
    {
        QStringList arguments{m_path, QStringLiteral("-")};
        if (layout)
            arguments.prepend(QStringLiteral("-layout"));
        return run(QStringLiteral("pdftotext"), arguments).output;
    }

    // pdffonts' table without its last column, the object numbers.
    QStringList fonts() const
    {
        QStringList rows;
        static const QRegularExpression objectNumber(QStringLiteral("\\s+\\d+\\s+\\d+\\s*$"));
        for (QString row : run(QStringLiteral("pdffonts"), {m_path}).output.split(QLatin1Char('\n')))
            rows << row.remove(objectNumber);
        return rows;
    }

    // The pdfinfo lines starting with one of the keys.
    QStringList info(const QStringList& keys) const
    {
        QStringList lines;
        for (const QString& line : run(QStringLiteral("pdfinfo"), {m_path}).output.split(QLatin1Char('\n'))) {
            for (const QString& key : keys)
                if (line.startsWith(key + QLatin1Char(':')))
                    lines << line.simplified();
        }
        return lines;
    }

    // Every page rasterised in grey at the resolution.
    QList<QImage> pages(int dpi) const
    {
        const QString prefix = m_dir.filePath(QStringLiteral("page"));
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                         QStringLiteral("-png"), m_path, prefix});
        QList<QImage> images;
        const QStringList files =
            QDir(m_dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
        for (const QString& file : files)
            images << QImage(m_dir.filePath(file)).convertToFormat(QImage::Format_Grayscale8);
        return images;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_password;
};

// The number of pixels that differ between two images of the same size; -1 when the sizes differ.
inline qsizetype differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return -1;
    qsizetype count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* lineA = a.constScanLine(y);
        const uchar* lineB = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            count += lineA[x] != lineB[x];
    }
    return count;
}

} // namespace quorvel::test
