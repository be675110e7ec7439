/*
 * Keeps the gauge's done and total counts itself and reports both through Operator::progress on
 * every call, passing the label or status as that call's text.
 */
#include "dispatch/run/OperatorRunDisplay.h"

#include "common/Operator.h"

namespace quorvel::dispatch {

void OperatorRunDisplay::showGauge(int maximum)
{
    m_done = 0;
    m_total = maximum;
    m_operator.progress(m_done, m_total);
}

void OperatorRunDisplay::setGaugeLabel(const QString& text)
{
    m_operator.progress(m_done, m_total, text);
}

void OperatorRunDisplay::advanceGauge()
{
    m_operator.progress(++m_done, m_total);
}

void OperatorRunDisplay::setStatus(const QString& text)
{
    m_operator.progress(m_done, m_total, text);
}

} // namespace quorvel::dispatch
