#pragma once

#include "transport/MailHandOff.h"

#include <QDateTime>
#include <functional>

namespace quorvel::transport {

// Builds every message exactly as the SMTP transport would send it and writes it to
// <folder>/<employee>.eml instead. Nothing is sent, so nobody is recorded as sent.
//
// The files hold the attachments as sent, password notices included, so each is readable by its owner
// only. The employee number comes from the payroll database: every character other than an ASCII letter,
// digit, "-" or "_" becomes "_", so a number can never lead the file out of the folder.
class DryRunHandOff final : public MailHandOff {
public:
    using Clock = std::function<QDateTime()>;

    // Raises QuorvelError when the folder does not exist.
    explicit DryRunHandOff(QString folder, Clock clock = {});

    Result handOff(const QString& employeeNumber, const MailMessage& message) override;
    bool runsOffThread() const override { return true; }

    QString fileFor(const QString& employeeNumber) const;

private:
    QString m_folder;
    Clock m_clock;
};

} // namespace quorvel::transport
