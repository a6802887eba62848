/*
 * Registers an accessibility bridge plugin whose bridge passes each update event to the installed
 * update handler or, with none installed, to heardByBridge if a test has set it.
 */
#include "BridgeStandIn.h"

#include <QAccessibleBridge>
#include <QAccessibleBridgePlugin>

std::function<void(QAccessibleEvent *event)> heardByBridge;

namespace {

class BridgeStandIn : public QAccessibleBridge
{
public:
    void setRootObject(QAccessibleInterface *) override {}

    void notifyAccessibilityUpdate(QAccessibleEvent *event) override
    {
        // Qt hands out the current handler only when another is installed, so null is put in and
        // the old one restored at once, before it is called.
        const QAccessible::UpdateHandler handler = QAccessible::installUpdateHandler(nullptr);
        QAccessible::installUpdateHandler(handler);
        if (handler)
            handler(event);
        else if (heardByBridge)
            heardByBridge(event);
    }
};

// Qt keeps its bridges to the end without deleting them; held here, the stand-in is no leak.
QAccessibleBridge *standIn = nullptr;

} // namespace

class BridgeStandInPlugin : public QAccessibleBridgePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QAccessibleBridgeFactoryInterface_iid FILE "BridgeStandIn.json")

public:
    QAccessibleBridge *create(const QString &) override
    {
        standIn = new BridgeStandIn;
        return standIn;
    }
};

#include "BridgeStandIn.moc"
