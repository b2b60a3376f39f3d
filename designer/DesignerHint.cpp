/*
 * A lazily created, parentless tool-tip label shows text at a global point, and a single-shot
 * timer runs a stored callback when a pause ends. The label is held through QPointer, so it reads
 * as null if it is destroyed elsewhere. The destructor deletes the timer and schedules the label
 * for deletion.
 */
#include "designer/DesignerHint.h"

#include "host/gui/ExceptionGuard.h"

#include <QLabel>
#include <QTimer>

namespace velmora {

TDesignerHint::TDesignerHint() : m_timer(new QTimer)
{
    m_timer->setSingleShot(true);
    // The timeout runs whatever callback the latest StartPause stored, through GuardedCall.
    QObject::connect(m_timer, &QTimer::timeout, [this] {
        if (m_onPause)
            GuardedCall(m_onPause);
    });
}

TDesignerHint::~TDesignerHint()
{
    delete m_timer;
    if (m_label)
        m_label->deleteLater();
}

void TDesignerHint::ShowAt(const QString& text, QPoint globalPos)
{
    if (!m_label) {
        m_label = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        m_label->setObjectName(QStringLiteral("DesignerHint"));
        m_label->setMargin(2);
        m_label->setStyleSheet(QStringLiteral("QLabel { background: #ffffe1; color: black; border: 1px solid black; }"));
        m_label->setMaximumWidth(255);
    }
    m_label->setText(text);
    m_label->adjustSize();
    m_label->move(globalPos);
    m_label->show();
}

void TDesignerHint::Hide()
{
    if (m_label)
        m_label->hide();
}

bool TDesignerHint::Visible() const
{
    return m_label && m_label->isVisible();
}

QString TDesignerHint::Text() const
{
    return Visible() ? m_label->text() : QString();
}

void TDesignerHint::StartPause(int pauseMs, std::function<void()> onPause)
{
    // Restarting replaces both the callback and any pending pause, so only the latest request
    // fires.
    m_onPause = std::move(onPause);
    m_timer->start(pauseMs);
}

void TDesignerHint::StopPause()
{
    m_timer->stop();
}

bool TDesignerHint::Pausing() const
{
    return m_timer->isActive();
}

} // namespace velmora
