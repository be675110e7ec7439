#pragma once

#include <QImage>
#include <QString>

namespace quorvel::dispatch {

// The picture in the payslip's header: the company's code + ".bmp" in the program's folder, or code +
// ".jpg" when there is no bitmap. When neither file exists the picture loaded before stays, so an office
// that removes its logo between runs keeps printing the last one until the window is shown anew.
class CompanyLogo {
public:
    // Returns whether a file was found. A file that exists but is no picture raises QuorvelError naming it.
    bool reload(const QString& programFolder, const QString& companyCode);

    const QImage& image() const { return m_image; }
    bool isEmpty() const { return m_image.isNull(); }

    // The file reload() would read, or an empty text when neither exists.
    static QString findFile(const QString& programFolder, const QString& companyCode);

private:
    QImage m_image;
};

} // namespace quorvel::dispatch
