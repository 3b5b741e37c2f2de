#pragma once
// Late-bound automation: variants, dispatch objects called by method name with positional
// arguments passed by reference, and a ProgID registry of object factories.
// Method names and ProgIDs are case-insensitive, as in COM.
#include "platform/exception.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

class Dispatch;
using DispatchPtr = std::shared_ptr<Dispatch>;

constexpr qint32 DISP_E_PARAMNOTFOUND = qint32(0x80020004);
constexpr qint32 DISP_E_UNKNOWNNAME = qint32(0x80020006);
constexpr qint32 DISP_E_TYPEMISMATCH = qint32(0x80020005);

// Raised by a failing automation call (the callee's failure, an unknown method, an unknown ProgID,
// a conversion that cannot be made).
class AutomationError : public Exception {
public:
    explicit AutomationError(QString message, qint32 hresult = qint32(0x80020009))
        : Exception(std::move(message)), m_hresult(hresult) {}
    qint32 hresult() const noexcept { return m_hresult; }

private:
    qint32 m_hresult;
};

class OleVariant {
public:
    enum class Type { Empty, Null, String, Int, Bool, Double, Date, Error, Dispatch };

    OleVariant() = default;                       // Empty
    OleVariant(const QString &text);              // String
    OleVariant(const char *text);                 // String
    OleVariant(qint32 number);                    // Int
    OleVariant(bool flag);                        // Bool
    OleVariant(double number);                    // Double
    OleVariant(DispatchPtr object);               // Dispatch (a null pointer gives Empty)

    static OleVariant null();
    static OleVariant date(double automationDate);
    static OleVariant error(qint32 scode);
    // The value of an omitted optional argument.
    static OleVariant paramNotFound() { return error(DISP_E_PARAMNOTFOUND); }

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }
    bool isNull() const { return m_type == Type::Null; }
    bool isError() const { return m_type == Type::Error; }
    qint32 errorCode() const { return m_error; }

    // Conversions as the automation run time makes them. Null raises AutomationError in all of them;
    // Empty gives "", 0, false. toInt of a text that is not a whole number (after trimming) raises;
    // toInt of a double rounds half to even. toBool of a text accepts "true"/"false" and numbers.
    QString toString() const;
    qint32 toInt() const;
    bool toBool() const;
    double toDouble() const;
    DispatchPtr toDispatch() const; // raises unless Type::Dispatch

    bool operator==(const OleVariant &other) const;

private:
    Type m_type = Type::Empty;
    QString m_text;
    qint32 m_int = 0;
    qint32 m_error = 0;
    bool m_bool = false;
    double m_double = 0.0;
    DispatchPtr m_object;
};

using OleArgs = QList<OleVariant>;

class Dispatch {
public:
    virtual ~Dispatch() = default;
    // Calls a method (or reads a property) by name. Arguments are positional and passed by
    // reference: the callee may write back into them. Unknown names raise AutomationError
    // with DISP_E_UNKNOWNNAME.
    virtual OleVariant invoke(const QString &method, OleArgs &args) = 0;

    // Convenience for callers that do not need the written-back arguments.
    template <typename... A>
    OleVariant call(const QString &method, A &&...args)
    {
        OleArgs list{OleVariant(std::forward<A>(args))...};
        return invoke(method, list);
    }
};

// A dispatch object whose methods are registered by name (case-insensitive). Stand-ins derive from it.
class MethodTableDispatch : public Dispatch {
public:
    using Method = std::function<OleVariant(OleArgs &)>;
    OleVariant invoke(const QString &method, OleArgs &args) override;

protected:
    void addMethod(const QString &name, Method method);
    // Argument n (0-based), or paramNotFound() when the caller passed fewer.
    static OleVariant arg(const OleArgs &args, int n);

private:
    QHash<QString, Method> m_methods; // keys lower case
};

namespace automation {

using Factory = std::function<DispatchPtr()>;

void registerProgId(const QString &progId, Factory factory);
void unregisterProgId(const QString &progId);
bool isRegistered(const QString &progId);
// CreateOleObject: raises AutomationError when the ProgID is not registered or its factory fails.
DispatchPtr createOleObject(const QString &progId);

} // namespace automation
} // namespace platform
