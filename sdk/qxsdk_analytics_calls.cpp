// QXSDK's analytics event calls.

#include <string>

#include "sdk/qxsdk.h"
#include "sdk/sdk_java_call.h"

namespace TOLVANE::Tools::Wrapper {

// The C++ name and the Java name are tied together only by the literal, here "TGE", so changing a
// literal addresses another Java method while renaming the C++ method has no effect there. The two
// texts go in the order name, then properties, and both are passed on as given, without being
// parsed here.
void QXSDK::TGAEvent(const std::string& eventName, const std::string& eventProperties) {
    SdkJavaCall::Static(kQXSDKClass, "TGE", eventName, eventProperties);
}

// The one call in these wrappers that brings a value back: the template argument std::string asks
// for the result as text.
std::string QXSDK::getTGADistinctID() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gtTGDID");
}

void QXSDK::setTGADistinctID(const std::string& distinctid) {
    SdkJavaCall::Static(kQXSDKClass, "stTGDID", distinctid);
}

void QXSDK::loginTGA(const std::string& loginid) {
    SdkJavaCall::Static(kQXSDKClass, "lgiQxTG", loginid);
}

void QXSDK::logoutTGA() {
    SdkJavaCall::Static(kQXSDKClass, "lgoQxTG");
}

void QXSDK::flushTGA() {
    SdkJavaCall::Static(kQXSDKClass, "TGFlu");
}

void QXSDK::setTGAEventPublicProperties(const std::string& publicProperties) {
    SdkJavaCall::Static(kQXSDKClass, "setTGEPP", publicProperties);
}

// Takes a text just as the setter does and hands it on whole; which properties it stands for is
// settled on the Java side, not here.
void QXSDK::removeTGAEventPublicProperties(const std::string& publicProperties) {
    SdkJavaCall::Static(kQXSDKClass, "clearTGEPP", publicProperties);
}

void QXSDK::setTGAUserProperties(const std::string& userProperties) {
    SdkJavaCall::Static(kQXSDKClass, "setTGUP", userProperties);
}

// Differs from setTGAUserProperties only in the Java method addressed, so swapping the two
// literals would swap their effects without any compile error.
void QXSDK::setTGAUserPropertiesOnce(const std::string& userProperties) {
    SdkJavaCall::Static(kQXSDKClass, "setTGUPO", userProperties);
}

void QXSDK::addTGAUserProperties(const std::string& userProperties) {
    SdkJavaCall::Static(kQXSDKClass, "addTGUP", userProperties);
}

void QXSDK::AmazonKDSEvent(const std::string& eventName, const std::string& eventProperties) {
    SdkJavaCall::Static(kQXSDKClass, "AoDE", eventName, eventProperties);
}

void QXSDK::AmazonKDSPublicEventProperty(const std::string& publicProperties) {
    SdkJavaCall::Static(kQXSDKClass, "AoDPEPr", publicProperties);
}

void QXSDK::AmazonKDSRemovePublicEventProperty(const std::string& publicProperties) {
    SdkJavaCall::Static(kQXSDKClass, "AoDCrPEPr", publicProperties);
}

void QXSDK::AmazonKDSUserProperty(const std::string& userProperties) {
    SdkJavaCall::Static(kQXSDKClass, "AoDUPr", userProperties);
}

void QXSDK::YAMEvent(const std::string& eventName, const std::string& eventProperties) {
    SdkJavaCall::Static(kQXSDKClass, "YAME", eventName, eventProperties);
}

void QXSDK::YAMSetUserProfile(const std::string& properties) {
    SdkJavaCall::Static(kQXSDKClass, "YAMSUP", properties);
}

void QXSDK::YAMAddUserProfile(const std::string& properties) {
    SdkJavaCall::Static(kQXSDKClass, "YAMAUP", properties);
}

void QXSDK::EmbraceBreadcrumb(const std::string& publicProperties) {
    SdkJavaCall::Static(kQXSDKClass, "EmbraceBreadLog", publicProperties);
}

// The one-text form has its own Java method, "fiE", and sends a single argument; it does not go
// through the two-text form with an empty property.
void QXSDK::firebaseEvent(const std::string& sName) {
    SdkJavaCall::Static(kQXSDKClass, "fiE", sName);
}

void QXSDK::firebaseEvent(const std::string& sName, const std::string& sJsonProperty) {
    SdkJavaCall::Static(kQXSDKClass, "fiEV", sName, sJsonProperty);
}

// Also the target of the one-text overload, so an empty sJsonProperty is an ordinary value here.
void QXSDK::firebaseEventBatch(const std::string& sName, const std::string& sJsonProperty) {
    SdkJavaCall::Static(kQXSDKClass, "fiEBt", sName, sJsonProperty);
}

// The one-text form calls the two-text form with the empty text.
void QXSDK::firebaseEventBatch(const std::string& sName) {
    // The second argument is what selects the two-text overload; with sName alone this line would
    // call itself without end.
    firebaseEventBatch(sName, std::string());
}

void QXSDK::firebaseEventBatchOverride(const std::string& sName, const std::string& sJsonProperty) {
    SdkJavaCall::Static(kQXSDKClass, "fiEBtOd", sName, sJsonProperty);
}

// The one-text form calls the two-text form with the empty text.
void QXSDK::firebaseEventBatchOverride(const std::string& sName) {
    // As with firebaseEventBatch, the explicit empty text steers overload resolution to the
    // two-text form, which alone holds the Java name "fiEBtOd".
    firebaseEventBatchOverride(sName, std::string());
}

void QXSDK::firebaseSetUserProperty(const std::string& strName, const std::string& strValue) {
    SdkJavaCall::Static(kQXSDKClass, "fiSUP", strName, strValue);
}

void QXSDK::tenjinEvent(const std::string& strEvent) {
    SdkJavaCall::Static(kQXSDKClass, "tjE", strEvent);
}

// The value travels as an int argument, not as text, next to the event name; zero and negative
// numbers are passed on like others.
void QXSDK::tenjinEventWithValue(const std::string& strEvent, int nVal) {
    SdkJavaCall::Static(kQXSDKClass, "tjEWV", strEvent, nVal);
}

void QXSDK::FacebookEvent(const std::string& eventName) {
    SdkJavaCall::Static(kQXSDKClass, "fE", eventName);
}

void QXSDK::sendLevelEventToFB() {
    SdkJavaCall::Static(kQXSDKClass, "sLlETFb");
}

void QXSDK::sendAdEventToFB() {
    SdkJavaCall::Static(kQXSDKClass, "sAETFb");
}

void QXSDK::gameLoadFinish() {
    SdkJavaCall::Static(kQXSDKClass, "gLFi");
}

void QXSDK::addDayStartLevel() {
    SdkJavaCall::Static(kQXSDKClass, "aDStLl");
}

void QXSDK::addDayCompleteLevel() {
    SdkJavaCall::Static(kQXSDKClass, "aDClLl");
}

void QXSDK::SucPassLevel() {
    SdkJavaCall::Static(kQXSDKClass, "SPLl");
}

// The level number is forwarded unchanged, and nothing here pairs it with a later finishLevel call
// or remembers which level is open.
void QXSDK::startLevel(int nLevelID) {
    SdkJavaCall::Static(kQXSDKClass, "nStLl", nLevelID);
}

void QXSDK::finishLevel(int nLevelID) {
    SdkJavaCall::Static(kQXSDKClass, "nFhLl", nLevelID);
}

void QXSDK::addEventSentCountry(const std::string& country) {
    SdkJavaCall::Static(kQXSDKClass, "addESC", country);
}

// The flag is an int rather than a bool, so the exact number given by the caller reaches Java.
void QXSDK::setIsNewUser(int newUser) {
    SdkJavaCall::Static(kQXSDKClass, "setIsNeUr", newUser);
}

}  // namespace TOLVANE::Tools::Wrapper
