// QXSDK's purchase, login, sharing and mail calls.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/url_opener.h"
#include "sdk/qxsdk.h"
#include "sdk/sdk_java_call.h"
#include "sdk/sdk_settings.h"

namespace TOLVANE::Tools::Wrapper {
namespace {

using Settings = TOLVANE::QXSDKFramework::SdkSettings;

// Characters a mail link reserves; they are written as %xx.
constexpr std::string_view kReserved = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";

// Why an address cannot go into a mail link as it is, or empty when it can:
// these would start a new field or break the link.
std::string AddressProblem(std::string_view address) {
    for (unsigned char c : address) {
        if (c == '?' || c == '&' || c == '#' || c == '%' || c == ' ' || c < 0x20 || c == 0x7F)
            return "the address holds a character that would change the mail link";
    }
    return {};
}

}  // namespace

const std::string& QXSDK::FEEDBACK_EMAIL() {
    return Settings::feedbackEmail;
}

// ---- Purchases ----------------------------------------------------------------

void QXSDK::purchase(const std::string& objid, int itemType) {
    SdkJavaCall::Static(kQXSDKClass, "QXpae", objid, itemType);
}

void QXSDK::purchase(const std::string& objid, int itemType, const std::string& customData) {
    SdkJavaCall::Static(kQXSDKClass, "QXpaeS", objid, itemType, customData);
}

void QXSDK::getAllProductsInfo(std::optional<std::vector<std::string>> iapnames, int iapcount,
                               std::optional<std::vector<std::string>> subsNames, int subsCount) {
    SdkJavaCall::Static(kQXSDKClass, "gAPIN", std::move(iapnames), iapcount, std::move(subsNames),
                        subsCount);
}

void QXSDK::declareNoneConsumableProducts(std::optional<std::vector<std::string>> itemNames) {
    if (!itemNames) return;
    const int count = static_cast<int>(itemNames->size());
    SdkJavaCall::Static(kQXSDKClass, "dcNCP", std::move(*itemNames), count);
}

void QXSDK::setDPSU(const std::string& purchaseUrl) {
    SdkJavaCall::Static(kQXSDKClass, "setDPSU", purchaseUrl);
}

int QXSDK::getPurchaseState() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "getPraSae");
}

void QXSDK::purchaseSubscriptionDiscount(const std::string& objid, const std::string& customData,
                                         const std::string& offerid) {
    (void)objid;
    (void)customData;
    (void)offerid;
}

bool QXSDK::isCanBuySubscriptionDiscount() {
    return false;
}

void QXSDK::restorePurchase() {}

long long QXSDK::getSubscriptionExpireDateSec() {
    return 0;
}

int QXSDK::getIsSubscriptionTrial() {
    return 0;
}

// ---- Logins and social networks -----------------------------------------------

bool QXSDK::isFacebookAlreadyLogin() {
    return SdkJavaCall::StaticBool(kQXSDKClass, "iFAlL");
}

void QXSDK::loginFacebook() {
    SdkJavaCall::Static(kQXSDKClass, "QXLgFb");
}

void QXSDK::loginFacebookWithFriends() {
    SdkJavaCall::Static(kQXSDKClass, "QXLgFbWFd");
}

void QXSDK::logoutFacebook() {
    SdkJavaCall::Static(kQXSDKClass, "QXLtFb");
}

void QXSDK::shareFacebook(const std::string& shareUrl, const std::string& shareTitle,
                          const std::string& shareDescription) {
    SdkJavaCall::Static(kQXSDKClass, "QXSaFb", shareUrl, shareTitle, shareDescription);
}

void QXSDK::inviteFacebook(const std::string& appLinkUrl, const std::string& previewImgUrl) {
    SdkJavaCall::Static(kQXSDKClass, "QXIvFb", appLinkUrl, previewImgUrl);
}

void QXSDK::getFacebookUserGameFriends() {
    SdkJavaCall::Static(kQXSDKClass, "gFBUGFd");
}

void QXSDK::requestPublishPermission() {
    SdkJavaCall::Static(kQXSDKClass, "rqPshPs");
}

void QXSDK::getFacebookFriendsImage(const std::string& strUserId) {
    SdkJavaCall::Static(kQXSDKClass, "gFbFdIg", strUserId);
}

std::string QXSDK::getFacebookUserID() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gFbUId");
}

std::string QXSDK::getFacebookUserName() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gFbUNa");
}

void QXSDK::faceBook(const std::string& sName, const std::string& sID) {
    SdkJavaCall::Static(kQXSDKClass, "QXFB", sName, sID);
}

void QXSDK::startFacebook(const std::string& sFullUrl) {
    SdkJavaCall::Static(kQXSDKClass, "QXSFB", sFullUrl);
}

void QXSDK::instagram(const std::string& sName) {
    SdkJavaCall::Static(kQXSDKClass, "QXIg", sName);
}

void QXSDK::twitter(const std::string& sName) {
    SdkJavaCall::Static(kQXSDKClass, "QXTt", sName);
}

bool QXSDK::isGoogleAlreadyLogin() {
    return SdkJavaCall::StaticBool(kQXSDKClass, "iGgAlL");
}

void QXSDK::loginGoogle(const std::string& clientid) {
    (void)clientid;
    SdkJavaCall::Static(kQXSDKClass, "QXLgGg");
}

void QXSDK::logoutGoogle() {
    SdkJavaCall::Static(kQXSDKClass, "QXLtGg");
}

std::string QXSDK::getGoogleUserID() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gGgUId");
}

std::string QXSDK::getGoogleUserName() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gGgUNa");
}

bool QXSDK::isSupportAppleID() {
    return false;
}

bool QXSDK::isAppleIDAlreadyLogin() {
    return false;
}

void QXSDK::loginAppleID() {}

void QXSDK::logoutAppleID() {}

std::string QXSDK::getAppleUserID() {
    return {};
}

// ---- Sharing, store pages and ratings -----------------------------------------

void QXSDK::shareApp(const std::string& stext, const std::string& img, const std::string& sname,
                     const std::string& sid) {
    SdkJavaCall::Static(kQXSDKClass, "saA", stext, img, sname, sid);
}

void QXSDK::shareAppAllUrl(const std::string& stext, const std::string& img,
                           const std::string& sname, const std::string& sid) {
    SdkJavaCall::Static(kQXSDKClass, "saAAU", stext, img, sname, sid);
}

void QXSDK::shareAppFacebook(const std::string& stext, const std::string& img,
                             const std::string& sname, const std::string& sid) {
    SdkJavaCall::Static(kQXSDKClass, "saAF", stext, img, sname, sid);
}

void QXSDK::shareAppTwitter(const std::string& stext, const std::string& img,
                            const std::string& sname, const std::string& sid) {
    SdkJavaCall::Static(kQXSDKClass, "saAT", stext, img, sname, sid);
}

void QXSDK::shareAppInstagram(const std::string& stext, const std::string& img,
                              const std::string& sname, const std::string& sid) {
    SdkJavaCall::Static(kQXSDKClass, "saAI", stext, img, sname, sid);
}

void QXSDK::openStore() {
    SdkJavaCall::Static(kQXSDKClass, "QXOpSo");
}

void QXSDK::openStoreApp(const std::string& sPackageName) {
    SdkJavaCall::Static(kQXSDKClass, "QXOpSoA", sPackageName);
}

void QXSDK::openGameAppStore(const std::string& appstoreid) {
    SdkJavaCall::Static(kQXSDKClass, "QXOpSoA", appstoreid);
}

void QXSDK::rateAppSystem(const std::string& sname, const std::string& sid) {
    SdkJavaCall::Static(kQXSDKClass, "sRaAp", sname, sid);
}

void QXSDK::rateAppPopup(const std::string& sname, const std::string& sid) {
    (void)sname;
    (void)sid;
    SdkJavaCall::Static(kQXSDKClass, "sRaApN");
}

bool QXSDK::isCanRatePopup() {
    return false;
}

void QXSDK::dianZan() {
    SdkJavaCall::Static(kQXSDKClass, "QXDZn");
}

void QXSDK::oneLink(const std::string& name) {
    SdkJavaCall::Static(kQXSDKClass, "QXOLk", name);
}

// ---- Mail ---------------------------------------------------------------------

std::string QXSDK::getEmailBody() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gElBd");
}

void QXSDK::mailWithAttach(const std::string& address, const std::string& subject,
                           const std::string& body, const std::string& attachPath) {
    SdkJavaCall::Static(kQXSDKClass, "mlWA", address, subject, body, attachPath);
}

void QXSDK::mailWithMultiAttach(const std::string& address, const std::string& subject,
                                const std::string& body,
                                std::optional<std::vector<std::string>> attachPath) {
    SdkJavaCall::Static(kQXSDKClass, "mlWMA", address, subject, body, std::move(attachPath));
}

void QXSDK::handleVIPEmail(const std::string& mail) {
    SdkJavaCall::Static(kQXSDKClass, "heVPEil", mail);
}

std::string QXSDK::EscapeMailText(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c == ' ') {
            out += '+';
        } else if (c < 32 || c > 126 || kReserved.find(static_cast<char>(c)) != kReserved.npos) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void QXSDK::emailTo(std::optional<std::string> body, const std::string& address,
                    std::optional<std::string> subject) {
    if (auto problem = AddressProblem(address); !problem.empty()) {
        SdkJavaCall::LogError("emailTo", problem);
        return;
    }
    const std::string link = std::string(FEEDBACK_CONTENT_START) + address +
                             FEEDBACK_CONTENT_CONNECTOR + EscapeMailText(subject.value_or("")) +
                             FEEDBACK_BODY_CONNECTOR + EscapeMailText(body.value_or(""));
    SdkJavaCall::Guarded("emailTo", [&] { platform::UrlOpener::Open(link); });
}

}  // namespace TOLVANE::Tools::Wrapper
