#include "dispatch/PdfProtector.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::dispatch {

namespace {

QString systemMessage(const char* step, int error)
{
    return QStringLiteral("%1: %2").arg(QLatin1StringView(step),
                                        QString::fromLocal8Bit(std::strerror(error)));
}

// Passwords of R4 encryption are bytes in PDFDocEncoding; a character outside it would silently become
// "?" and the employee's own password would not open the file.
bool toPdfDocEncoding(const QString& password, std::string& encoded)
{
    return QUtil::utf8_to_pdf_doc(password.toStdString(), encoded) &&
           encoded.find('\0') == std::string::npos; // the PDF library takes C strings
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const noexcept { return m_fd; }
    // Closing can report a failed write-back, so the caller must see its result.
    int close() noexcept
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Removes the temporary file unless it has been renamed into place.
class TemporaryFileName {
public:
    explicit TemporaryFileName(QByteArray path) : m_path(std::move(path)) {}
    TemporaryFileName(const TemporaryFileName&) = delete;
    TemporaryFileName& operator=(const TemporaryFileName&) = delete;
    ~TemporaryFileName()
    {
        if (!m_released) {
            ::unlink(m_path.constData());
        }
    }
    const char* get() const noexcept { return m_path.constData(); }
    void release() noexcept { m_released = true; }

private:
    QByteArray m_path;
    bool m_released = false;
};

// The payslip is personal data: it must never be readable by others, not even for the moment between
// creating the file and setting its mode, so the file is born with mode 0600.
void writeOwnerOnlyFile(const QString& path, const QByteArray& data)
{
    if (path.isEmpty()) {
        throw QuorvelError(QStringLiteral("no file name was given"));
    }
    // Same folder as the target, so that the final rename cannot cross file systems.
    QByteArray pattern = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        throw QuorvelError(systemMessage("cannot create the file", errno));
    }
    FileDescriptor file(fd);
    TemporaryFileName temporary(pattern);
    // mkostemp creates 0600 on this system; older POSIX did not promise that, and the mode matters here.
    if (::fchmod(file.get(), S_IRUSR | S_IWUSR) != 0) {
        throw QuorvelError(systemMessage("cannot restrict the file's permissions", errno));
    }
    const char* next = data.constData();
    std::size_t left = static_cast<std::size_t>(data.size());
    while (left > 0) {
        const ssize_t written = ::write(file.get(), next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw QuorvelError(systemMessage("cannot write the file", errno));
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    // No fsync: the file lives only until the message is handed over, and the rename already keeps a
    // failed run from leaving a partial file under the real name.
    if (file.close() != 0) {
        throw QuorvelError(systemMessage("cannot write the file", errno));
    }
    if (::rename(temporary.get(), QFile::encodeName(path).constData()) != 0) {
        throw QuorvelError(systemMessage("cannot put the file in place", errno));
    }
    temporary.release();
}

} // namespace

PdfProtector::Error::Error(ErrorCode code, const QString& fileName, const QString& detail)
    : QuorvelError(QStringLiteral("Error %1 The document could not be encrypted! Filename : %2")
                       .arg(static_cast<int>(code))
                       .arg(fileName)),
      m_code(code), m_detail(detail)
{
}

QString PdfProtector::defaultOwnerPassword()
{
    return QStringLiteral("tulip..86420");
}

PdfProtector::PdfProtector(const QString& ownerPassword)
{
    if (!toPdfDocEncoding(ownerPassword, m_ownerPassword)) {
        throw QuorvelError(QStringLiteral("The owner password for protected payslips holds a character "
                                          "that a PDF password cannot carry."));
    }
}

QByteArray PdfProtector::protect(const QByteArray& pdf, const QString& userPassword,
                                 const QString& fileName) const
{
    if (pdf.isEmpty()) {
        throw Error(EmptyInput, fileName, QStringLiteral("the document is empty"));
    }
    std::string userBytes;
    if (!toPdfDocEncoding(userPassword, userBytes)) {
        throw Error(PasswordNotEncodable, fileName,
                    QStringLiteral("the password holds a character that a PDF password cannot carry"));
    }

    QPDF document;
    document.setSuppressWarnings(true); // nothing may reach the console; damage that qpdf repairs is fine
    try {
        document.processMemoryFile("payslip", pdf.constData(), static_cast<std::size_t>(pdf.size()));
    } catch (const std::exception& e) {
        throw Error(UnreadableInput, fileName, QString::fromStdString(e.what()));
    }

    try {
        QPDFWriter writer(document);
        writer.setOutputMemory();
        // qpdf sets the accessibility bit for R4 whatever is asked; ISO 32000-2 tells readers to ignore
        // that bit, so nothing more is granted in practice than printing.
        writer.setR4EncryptionParametersInsecure(userBytes.c_str(), m_ownerPassword.c_str(),
                                                 /*allow_accessibility*/ false, /*allow_extract*/ false,
                                                 /*allow_assemble*/ false, /*allow_annotate_and_form*/ false,
                                                 /*allow_form_filling*/ false, /*allow_modify_other*/ false,
                                                 qpdf_r3p_full, /*encrypt_metadata*/ true, /*use_aes*/ true);
        writer.write();
        const std::shared_ptr<Buffer> output = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(output->getBuffer()),
                          static_cast<qsizetype>(output->getSize()));
    } catch (const std::exception& e) {
        throw Error(ProtectionFailed, fileName, QString::fromStdString(e.what()));
    }
}

void PdfProtector::protectFileTo(const QByteArray& pdf, const QString& userPassword,
                                 const QString& outPath) const
{
    const QByteArray protectedPdf = protect(pdf, userPassword, outPath);
    try {
        writeOwnerOnlyFile(outPath, protectedPdf);
    } catch (const QuorvelError& e) {
        throw Error(WriteFailed, outPath, e.text());
    }
}

} // namespace quorvel::dispatch
