/*
 * Builds the device's CGI requests and sends them over HTTP with libcurl, blocking the calling
 * thread until the reply or the time limit. The device calls form a URI and an encoded body and go
 * through deviceRequest() and sendRequest() to perform(), which adds the login; the version check
 * goes straight to perform() without it. resultValue is written on success only and then holds the
 * raw reply, response headers included. The password provider, guarded by a mutex, and the last
 * status are shared by all threads.
 */
#include "device/httprequest.h"

#include "core/config.h"
#include "core/credentials.h"
#include "core/log.h"
#include "device/formbody.h"
#include "device/ssidinfo.h"

#include <QMutex>
#include <QRegularExpression>
#include <curl/curl.h>
#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Written by every request, read by whoever wants to explain a failure.
std::atomic<long> g_lastStatus{0};

const QString cgi = QStringLiteral("/goform/ARVENDAL_CGI_");

QMutex providerLock;
TQHttpRequest::PasswordProvider passwordProvider;

void initCurlOnce()
{
    // curl_global_init is not thread-safe; requests start on many threads.
    static std::once_flag once;
    // call_once also makes threads that arrive meanwhile wait, so none reaches curl_easy_init()
    // before the initialisation has ended.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t appendChunk(char *data, size_t size, size_t count, void *userdata)
{
    // curl calls this once for each piece of the reply, so the data is appended. A return value
    // other than the size offered would make curl abort the transfer.
    static_cast<QByteArray *>(userdata)->append(data, qsizetype(size * count));
    return size * count;
}

// The multi-SSID reply carries pass phrases; the log never does.
QString maskPasswordElements(QString text)
{
    // The name is captured so that the closing tag must match it: <password_1>abc</password_1>
    // becomes <password_1>********</password_1>. The lazy match stops at the first such closing
    // tag, and a pass phrase with line breaks is still covered.
    static const QRegularExpression element(
        QStringLiteral("(<(password\\w*)(?:\\s[^>]*)?>).*?(</\\2\\s*>)"),
        QRegularExpression::DotMatchesEverythingOption);
    return text.replace(element, QStringLiteral("\\1********\\3"));
}

// Passwords too short to be told apart from ordinary text are left to the
// field and element masking; masking them everywhere would garble the log.
void registerSecret(const QString &password)
{
    if (password.size() >= 5)
        TQLog::addSecret(password);
}

// The number is the suffix of every field name, so group 2 sends ssidno_2, password_2 and so on.
TQFormBody ssidGroup(int number, const TQSsidInfo &info)
{
    const QString n = QString::number(number);
    return TQFormBody()
        .add(QStringLiteral("ssidno_") + n, info.ssid)
        .add(QStringLiteral("password_") + n, info.password)
        .add(QStringLiteral("channel_") + n, info.channel)
        .add(QStringLiteral("auth_") + n, info.iAuth())
        .add(QStringLiteral("enc_") + n, info.iEnc())
        .add(QStringLiteral("format_") + n, info.format);
}

// curl keeps a pointer to the list and does not copy it, so this object must outlive the transfer.
// The lines themselves are copied by add().
struct Headers
{
    curl_slist *list = nullptr;
    ~Headers() { curl_slist_free_all(list); }
    void add(const QString &line) { list = curl_slist_append(list, line.toUtf8().constData()); }
};

// The timeout is in seconds: 5 with a scale of 0.1 gives 500 ms, and with a scale of 0.0001 the
// 0.5 is cut to 0 and raised to 1.
long timeLimitMs(int timeout)
{
    // Tests shorten the limits; curl takes 0 as "no limit", so never below 1.
    return std::max(1L, long(timeout * 1000.0 * TQConfig::deviceTimeoutScale()));
}

} // namespace

int TQHttpRequest::sendRequest(const QString &host, const QString &requestUri, const QString &sendData,
                               int portNumber, int timeout, QString &resultValue)
{
    return perform(host, requestUri, sendData, portNumber, timeout, true, resultValue);
}

int TQHttpRequest::perform(const QString &host, const QString &requestUri, const QString &sendData,
                           int portNumber, int timeout, bool authenticate, QString &resultValue)
{
    initCurlOnce();
    CURL *curl = curl_easy_init();
    if (!curl)
        return Failed;

    // Port 80 is HTTP's default and is left out; another one is appended, as in "host:8080".
    const QString authority = portNumber == 80 ? host : host + u':' + QString::number(portNumber);
    const QByteArray url = QStringLiteral("http://%1%2").arg(authority, requestUri).toUtf8();
    const QByteArray body = sendData.toUtf8();
    const QByteArray password = devicePassword().toUtf8();

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Without a body the request stays a GET. Setting POSTFIELDS below turns it into a POST.
    curl_easy_setopt(curl, CURLOPT_POST, 0L);
    if (!body.isEmpty()) {
        // curl does not copy this buffer, so body must stay alive and unchanged until the transfer
        // is over.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    }
    Headers headers;
    headers.add(QStringLiteral("Pragma: no-cache"));
    headers.add(QStringLiteral("Connection: Close"));
    headers.add(QStringLiteral("Content-Type: application/x-www-form-urlencoded"));
    headers.add(QStringLiteral("Content-Length: %1").arg(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    // Puts the response headers in front of the document in reply, so a reply with a status line
    // is not empty even when its document is.
    curl_easy_setopt(curl, CURLOPT_HEADER, 1L);
    // Keeps curl from using signals for its time limits, which would not be safe with requests on
    // many threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeLimitMs(timeout));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeLimitMs(timeout));
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // The device's CGI programs may answer a bare document without a
    // status line; that is a good reply.
    curl_easy_setopt(curl, CURLOPT_HTTP09_ALLOWED, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    if (authenticate) {
        // The device sits on the local link; a proxy from the environment
        // could not reach it and must not see its password.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, "admin");
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    QByteArray reply;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendChunk);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);

    // The two-argument arg() fills both places in one pass, so a "%20" in the URL is not taken for
    // a place marker.
    TQLog::debug(QStringLiteral("http request  :%1?%2")
                     .arg(QString::fromUtf8(url), TQFormBody::masked(sendData)));
    const CURLcode transfer = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Stays 0 when no status line came, both for a failed connection and for a bare document.
    g_lastStatus = status;
    const QString text = QString::fromUtf8(reply);
    TQLog::debug(QStringLiteral("http status   :%1").arg(status));
    TQLog::debug(QStringLiteral("http response :\n%1").arg(maskPasswordElements(text)));
    curl_easy_cleanup(curl);

    // The status is tested before the transfer result. A 404 or a refused connection (status 0 and
    // no text) answers Failed; a reply with status 200 that breaks off in its body answers
    // TransferError. Status 0 with text is a bare document and passes.
    if ((status != 0 && status != 200) || text.isEmpty())
        return Failed;
    if (transfer != CURLE_OK)
        return TransferError;
    resultValue = text;
    return Success;
}

// The status of whichever request finished last on any thread, so it need not belong to the
// caller's own request when several run at once.
long TQHttpRequest::lastStatus() { return g_lastStatus; }

int TQHttpRequest::deviceRequest(const QString &host, const QString &requestUri, const QString &sendData,
                                 QString &resultValue, int timeout)
{
    return sendRequest(host, requestUri, sendData, TQConfig::deviceHttpPort(), timeout, resultValue);
}

int TQHttpRequest::setApMode(const QString &host, int mode, QString &resultValue)
{
    const QString body = TQFormBody().add(QStringLiteral("mode"), mode).encoded();
    return deviceRequest(host, cgi + QStringLiteral("APMODE_SET"), body, resultValue);
}

int TQHttpRequest::getApMode(const QString &host, QString &resultValue, int timeout)
{
    return deviceRequest(host, cgi + QStringLiteral("APMODE_GET"), QString(), resultValue, timeout);
}

QString TQHttpRequest::multiSsidBody(const TQSsidInfo *ssidWan, const TQSsidInfo *ssidLan,
                                     const TQSsidInfo *ssidIPhone)
{
    TQFormBody body;
    const TQSsidInfo *records[] = {ssidWan, ssidLan, ssidIPhone};
    // The number follows the record's position and not the count of those sent: with ssidLan null
    // or its SSID empty, the other two still go out as groups 1 and 3.
    for (int i = 0; i < 3; ++i) {
        if (records[i] && !records[i]->ssid.isEmpty())
            body.append(ssidGroup(i + 1, *records[i]));
    }
    return body.encoded();
}

int TQHttpRequest::setMultiSSID(const QString &host, const TQSsidInfo *ssidWan, const TQSsidInfo *ssidLan,
                                const TQSsidInfo *ssidIPhone, QString &resultValue)
{
    // Done before the request, which logs its body and reply. Records that multiSsidBody() leaves
    // out for an empty SSID are registered as well.
    for (const TQSsidInfo *info : {ssidWan, ssidLan, ssidIPhone})
        if (info)
            registerSecret(info->password);
    return deviceRequest(host, cgi + QStringLiteral("MULTI_SSID_SET"),
                         multiSsidBody(ssidWan, ssidLan, ssidIPhone), resultValue);
}

int TQHttpRequest::getMultiSsid(const QString &host, QString &resultValue)
{
    return deviceRequest(host, cgi + QStringLiteral("MULTI_SSID_GET"), QString(), resultValue);
}

int TQHttpRequest::getRssi(const QString &host, QString &resultValue)
{
    return deviceRequest(host, cgi + QStringLiteral("AP_RSSI_GET"), QString(), resultValue);
}

int TQHttpRequest::getLinkupBSSID(const QString &host, QString &resultValue)
{
    return deviceRequest(host, cgi + QStringLiteral("WAN_LINKUP_BSSID"), QString(), resultValue);
}

int TQHttpRequest::getDhcpTable(const QString &host, QString &resultValue)
{
    return deviceRequest(host, cgi + QStringLiteral("DHCP_TBL"), QString(), resultValue);
}

int TQHttpRequest::getApsBSsid(const QString &host, QString &resultValue)
{
    return deviceRequest(host, cgi + QStringLiteral("WAN_MAC_TABLE_GET"), QString(), resultValue);
}

int TQHttpRequest::getSsidList(const QString &host, QString &resultValue)
{
    return deviceRequest(host, cgi + QStringLiteral("AP_SITE_SURVEY_GET"), QString(), resultValue);
}

int TQHttpRequest::connect(const QString &host, const TQSsidInfo &ssid, QString &resultValue)
{
    // Registered first, because the request below already writes to the log.
    registerSecret(ssid.password);
    const QString body = TQFormBody()
                             .add(QStringLiteral("ssid"), ssid.ssid)
                             .add(QStringLiteral("password"), ssid.password)
                             .add(QStringLiteral("auth"), ssid.iAuth())
                             .add(QStringLiteral("enc"), ssid.iEnc())
                             .encoded();
    return deviceRequest(host, cgi + QStringLiteral("SSID_LINKUP"), body, resultValue);
}

int TQHttpRequest::disconnect(const QString &host, QString &resultValue)
{
    return deviceRequest(host, cgi + QStringLiteral("SSID_LINKDOWN"), QString(), resultValue);
}

int TQHttpRequest::setRadio(const QString &host, int _switch, QString &resultValue)
{
    const QString body = TQFormBody().add(QStringLiteral("switch"), _switch).encoded();
    return deviceRequest(host, cgi + QStringLiteral("RADIO_ONOFF_SET"), body, resultValue);
}

int TQHttpRequest::getRadio(const QString &host, QString &resultValue)
{
    return deviceRequest(host, cgi + QStringLiteral("RADIO_ONOFF_GET"), QString(), resultValue);
}

int TQHttpRequest::getInfomation(const QString &host, QString &resultValue)
{
    return deviceRequest(host, cgi + QStringLiteral("PRODUCT_NAME_GET"), QString(), resultValue);
}

int TQHttpRequest::getVelmoraAppLatestVersion(const QString &host, const QString &requestUri,
                                              const QString &sendData, QString &resultValue)
{
    // The host is not the device, so the device's port setting and login stay out of it, and a
    // proxy from the environment applies.
    return perform(host, requestUri, sendData, 80, versionCheckTimeout, false, resultValue);
}

QString TQHttpRequest::devicePassword()
{
    // The provider is copied under the lock and called after it is released. QMutex is not
    // recursive, so a provider that called setDevicePasswordProvider() would otherwise deadlock,
    // and a slow one would hold up the other requests.
    PasswordProvider provider;
    {
        QMutexLocker locker(&providerLock);
        provider = passwordProvider;
    }
    return provider ? provider() : TQCredentials::devicePassword();
}

void TQHttpRequest::setDevicePasswordProvider(PasswordProvider provider)
{
    // An empty provider brings back the password from TQCredentials. Requests that have already
    // copied the old provider still finish with it.
    QMutexLocker locker(&providerLock);
    passwordProvider = std::move(provider);
}
