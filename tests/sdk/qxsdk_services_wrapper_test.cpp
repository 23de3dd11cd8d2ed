/*
 * Checks the static calls of QXSDK against a recorded Java side and a replaceable URL opener. The
 * first three tests hand Check a table of rows, each pairing one wrapper call with the Java method
 * name, the arguments and, where there is one, the result expected of it. The tests after them
 * cover what a row can't express: null lists, calls that must not reach Java, errors raised by the
 * bridge, and the mail link that emailTo builds without Java. Bridge mode, URL handler and
 * settings are reached through static calls and outlive a single statement, so tests that change
 * them also put them back.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/url_opener.h"
#include "platform/java/java_exception.h"
#include "sdk/qxsdk.h"
#include "sdk/sdk_settings.h"
#include "sdk_test_util.h"
#include "wrapper_rows.h"

using platform::JavaArg;
using platform::JavaNull;
using platform::JavaType;
using sdktest::BoolRow;
using sdktest::kSdk;
using sdktest::QXSDKWrapperTest;
using sdktest::ResultRow;
using sdktest::VoidRow;
using TOLVANE::Tools::Wrapper::QXSDK;

namespace {

// A distinct text array per position, so that swapped arrays show.
std::vector<std::string> Names(int i) {
    // The position goes into the text: Names(0) gives "n0-α", "", "n0-β" and Names(2) gives
    // "n2-α", "", "n2-β". The empty entry sits in the middle so that a conversion which skips
    // empty strings shortens the array and fails the comparison, and the Greek letters reveal a
    // conversion that handles only ASCII.
    return {"n" + std::to_string(i) + "-α", "", "n" + std::to_string(i) + "-β"};
}

}  // namespace

// Text arguments carry their position, "t0-ü" first and "t1-ü" second, so a swapped pair fails the
// comparison. The Java name is part of what is pinned: the two purchase overloads go to different
// methods, QXpae and QXpaeS, while openStoreApp and openGameAppStore both expect QXOpSoA. When
// adding a row, give same-typed arguments different values, otherwise an exchange between them
// goes unnoticed.
TEST_F(QXSDKWrapperTest, PurchaseLoginSharingAndMailCallsPassTheirArgumentsInOrder) {
    // Some rows expect fewer arguments than the call receives: loginGoogle takes a text and
    // rateAppPopup takes two, yet both expect an empty list. getAllProductsInfo passes its numbers
    // as given, so -3 arrives beside a three-entry array and is not replaced by the array's size;
    // 2147483647 is the largest 32-bit int. The BoolRow entries fix how an integer answer turns
    // into a bool: 1 gives true, while 0 and 2 give false, so testing merely for non-zero would
    // break the row labelled isFacebookAlreadyLogin/2.
    Check({
        VoidRow("purchase/2", "QXpae", {JavaArg(std::string("t0-ü")), JavaArg(-3)},
                [] { QXSDK::purchase("t0-ü", -3); }),
        VoidRow("purchase/3", "QXpaeS",
                {JavaArg(std::string("t0-ü")), JavaArg(-3), JavaArg(std::string("t2-ü"))},
                [] { QXSDK::purchase("t0-ü", -3, "t2-ü"); }),
        VoidRow("getAllProductsInfo", "gAPIN",
                {JavaArg(Names(0)), JavaArg(-3), JavaArg(Names(2)), JavaArg(2147483647)},
                [] { QXSDK::getAllProductsInfo(Names(0), -3, Names(2), 2147483647); }),
        VoidRow("setDPSU", "setDPSU", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::setDPSU("t0-ü"); }),
        ResultRow<int>("getPurchaseState", "getPraSae", {}, -4,
                       [] { return QXSDK::getPurchaseState(); }),
        VoidRow("loginFacebook", "QXLgFb", {}, [] { QXSDK::loginFacebook(); }),
        VoidRow("loginFacebookWithFriends", "QXLgFbWFd", {},
                [] { QXSDK::loginFacebookWithFriends(); }),
        VoidRow("logoutFacebook", "QXLtFb", {}, [] { QXSDK::logoutFacebook(); }),
        VoidRow("shareFacebook", "QXSaFb",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü")),
                 JavaArg(std::string("t2-ü"))},
                [] { QXSDK::shareFacebook("t0-ü", "t1-ü", "t2-ü"); }),
        VoidRow("inviteFacebook", "QXIvFb",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::inviteFacebook("t0-ü", "t1-ü"); }),
        VoidRow("getFacebookUserGameFriends", "gFBUGFd", {},
                [] { QXSDK::getFacebookUserGameFriends(); }),
        VoidRow("requestPublishPermission", "rqPshPs", {},
                [] { QXSDK::requestPublishPermission(); }),
        VoidRow("getFacebookFriendsImage", "gFbFdIg", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::getFacebookFriendsImage("t0-ü"); }),
        ResultRow<std::string>("getFacebookUserID", "gFbUId", {}, std::string("rés-€"),
                               [] { return QXSDK::getFacebookUserID(); }),
        ResultRow<std::string>("getFacebookUserName", "gFbUNa", {}, std::string("rés-€"),
                               [] { return QXSDK::getFacebookUserName(); }),
        VoidRow("faceBook", "QXFB", {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::faceBook("t0-ü", "t1-ü"); }),
        VoidRow("startFacebook", "QXSFB", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::startFacebook("t0-ü"); }),
        VoidRow("instagram", "QXIg", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::instagram("t0-ü"); }),
        VoidRow("twitter", "QXTt", {JavaArg(std::string("t0-ü"))}, [] { QXSDK::twitter("t0-ü"); }),
        VoidRow("loginGoogle", "QXLgGg", {}, [] { QXSDK::loginGoogle("t0-ü"); }),
        VoidRow("logoutGoogle", "QXLtGg", {}, [] { QXSDK::logoutGoogle(); }),
        ResultRow<std::string>("getGoogleUserID", "gGgUId", {}, std::string("rés-€"),
                               [] { return QXSDK::getGoogleUserID(); }),
        ResultRow<std::string>("getGoogleUserName", "gGgUNa", {}, std::string("rés-€"),
                               [] { return QXSDK::getGoogleUserName(); }),
        VoidRow("shareApp", "saA",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü")),
                 JavaArg(std::string("t2-ü")), JavaArg(std::string("t3-ü"))},
                [] { QXSDK::shareApp("t0-ü", "t1-ü", "t2-ü", "t3-ü"); }),
        VoidRow("shareAppAllUrl", "saAAU",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü")),
                 JavaArg(std::string("t2-ü")), JavaArg(std::string("t3-ü"))},
                [] { QXSDK::shareAppAllUrl("t0-ü", "t1-ü", "t2-ü", "t3-ü"); }),
        VoidRow("shareAppFacebook", "saAF",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü")),
                 JavaArg(std::string("t2-ü")), JavaArg(std::string("t3-ü"))},
                [] { QXSDK::shareAppFacebook("t0-ü", "t1-ü", "t2-ü", "t3-ü"); }),
        VoidRow("shareAppTwitter", "saAT",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü")),
                 JavaArg(std::string("t2-ü")), JavaArg(std::string("t3-ü"))},
                [] { QXSDK::shareAppTwitter("t0-ü", "t1-ü", "t2-ü", "t3-ü"); }),
        VoidRow("shareAppInstagram", "saAI",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü")),
                 JavaArg(std::string("t2-ü")), JavaArg(std::string("t3-ü"))},
                [] { QXSDK::shareAppInstagram("t0-ü", "t1-ü", "t2-ü", "t3-ü"); }),
        VoidRow("openStore", "QXOpSo", {}, [] { QXSDK::openStore(); }),
        VoidRow("openStoreApp", "QXOpSoA", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::openStoreApp("t0-ü"); }),
        VoidRow("openGameAppStore", "QXOpSoA", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::openGameAppStore("t0-ü"); }),
        VoidRow("rateAppSystem", "sRaAp",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::rateAppSystem("t0-ü", "t1-ü"); }),
        VoidRow("rateAppPopup", "sRaApN", {}, [] { QXSDK::rateAppPopup("t0-ü", "t1-ü"); }),
        VoidRow("dianZan", "QXDZn", {}, [] { QXSDK::dianZan(); }),
        VoidRow("oneLink", "QXOLk", {JavaArg(std::string("t0-ü"))}, [] { QXSDK::oneLink("t0-ü"); }),
        ResultRow<std::string>("getEmailBody", "gElBd", {}, std::string("rés-€"),
                               [] { return QXSDK::getEmailBody(); }),
        VoidRow("mailWithAttach", "mlWA",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü")),
                 JavaArg(std::string("t2-ü")), JavaArg(std::string("t3-ü"))},
                [] { QXSDK::mailWithAttach("t0-ü", "t1-ü", "t2-ü", "t3-ü"); }),
        VoidRow("mailWithMultiAttach", "mlWMA",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü")),
                 JavaArg(std::string("t2-ü")), JavaArg(Names(3))},
                [] { QXSDK::mailWithMultiAttach("t0-ü", "t1-ü", "t2-ü", Names(3)); }),
        VoidRow("handleVIPEmail", "heVPEil", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::handleVIPEmail("t0-ü"); }),
        BoolRow(
            "isFacebookAlreadyLogin", "iFAlL", 1, [] { return QXSDK::isFacebookAlreadyLogin(); },
            true),
        BoolRow(
            "isFacebookAlreadyLogin/2", "iFAlL", 2, [] { return QXSDK::isFacebookAlreadyLogin(); },
            false),
        BoolRow(
            "isGoogleAlreadyLogin", "iGgAlL", 1, [] { return QXSDK::isGoogleAlreadyLogin(); },
            true),
        BoolRow(
            "isGoogleAlreadyLogin/0", "iGgAlL", 0, [] { return QXSDK::isGoogleAlreadyLogin(); },
            false),
    });
}

// Besides the order of arguments, this table fixes how shorter overloads are filled up.
// firebaseEventBatch and firebaseEventBatchOverride with one text still send two, the second an
// empty string, to the same Java method as their two-text forms. firebaseEvent behaves
// differently: one text goes to fiE and two texts go to fiEV, so its overloads can't be merged by
// adding a default value.
TEST_F(QXSDKWrapperTest, AnalyticsCallsPassTheirArgumentsInOrder) {
    // The labels with a slash tell apart rows that share a wrapper name, by argument count or by
    // the case covered. The two rows ending in "/empty" pass "" as the second text and expect it
    // to arrive as an empty string, so an event without properties still sends both arguments
    // instead of dropping one or turning it into null.
    Check({
        VoidRow("TGAEvent", "TGE", {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::TGAEvent("t0-ü", "t1-ü"); }),
        ResultRow<std::string>("getTGADistinctID", "gtTGDID", {}, std::string("rés-€"),
                               [] { return QXSDK::getTGADistinctID(); }),
        VoidRow("setTGADistinctID", "stTGDID", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::setTGADistinctID("t0-ü"); }),
        VoidRow("loginTGA", "lgiQxTG", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::loginTGA("t0-ü"); }),
        VoidRow("logoutTGA", "lgoQxTG", {}, [] { QXSDK::logoutTGA(); }),
        VoidRow("flushTGA", "TGFlu", {}, [] { QXSDK::flushTGA(); }),
        VoidRow("setTGAEventPublicProperties", "setTGEPP", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::setTGAEventPublicProperties("t0-ü"); }),
        VoidRow("removeTGAEventPublicProperties", "clearTGEPP", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::removeTGAEventPublicProperties("t0-ü"); }),
        VoidRow("setTGAUserProperties", "setTGUP", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::setTGAUserProperties("t0-ü"); }),
        VoidRow("setTGAUserPropertiesOnce", "setTGUPO", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::setTGAUserPropertiesOnce("t0-ü"); }),
        VoidRow("addTGAUserProperties", "addTGUP", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::addTGAUserProperties("t0-ü"); }),
        VoidRow("AmazonKDSEvent", "AoDE",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::AmazonKDSEvent("t0-ü", "t1-ü"); }),
        VoidRow("AmazonKDSPublicEventProperty", "AoDPEPr", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::AmazonKDSPublicEventProperty("t0-ü"); }),
        VoidRow("AmazonKDSRemovePublicEventProperty", "AoDCrPEPr", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::AmazonKDSRemovePublicEventProperty("t0-ü"); }),
        VoidRow("AmazonKDSUserProperty", "AoDUPr", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::AmazonKDSUserProperty("t0-ü"); }),
        VoidRow("YAMEvent", "YAME", {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::YAMEvent("t0-ü", "t1-ü"); }),
        VoidRow("YAMSetUserProfile", "YAMSUP", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::YAMSetUserProfile("t0-ü"); }),
        VoidRow("YAMAddUserProfile", "YAMAUP", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::YAMAddUserProfile("t0-ü"); }),
        VoidRow("EmbraceBreadcrumb", "EmbraceBreadLog", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::EmbraceBreadcrumb("t0-ü"); }),
        VoidRow("firebaseSetUserProperty", "fiSUP",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::firebaseSetUserProperty("t0-ü", "t1-ü"); }),
        VoidRow("tenjinEvent", "tjE", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::tenjinEvent("t0-ü"); }),
        VoidRow("tenjinEventWithValue", "tjEWV", {JavaArg(std::string("t0-ü")), JavaArg(-3)},
                [] { QXSDK::tenjinEventWithValue("t0-ü", -3); }),
        VoidRow("FacebookEvent", "fE", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::FacebookEvent("t0-ü"); }),
        VoidRow("sendLevelEventToFB", "sLlETFb", {}, [] { QXSDK::sendLevelEventToFB(); }),
        VoidRow("sendAdEventToFB", "sAETFb", {}, [] { QXSDK::sendAdEventToFB(); }),
        VoidRow("gameLoadFinish", "gLFi", {}, [] { QXSDK::gameLoadFinish(); }),
        VoidRow("addDayStartLevel", "aDStLl", {}, [] { QXSDK::addDayStartLevel(); }),
        VoidRow("addDayCompleteLevel", "aDClLl", {}, [] { QXSDK::addDayCompleteLevel(); }),
        VoidRow("SucPassLevel", "SPLl", {}, [] { QXSDK::SucPassLevel(); }),
        VoidRow("startLevel", "nStLl", {JavaArg(7)}, [] { QXSDK::startLevel(7); }),
        VoidRow("finishLevel", "nFhLl", {JavaArg(7)}, [] { QXSDK::finishLevel(7); }),
        VoidRow("addEventSentCountry", "addESC", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::addEventSentCountry("t0-ü"); }),
        VoidRow("setIsNewUser", "setIsNeUr", {JavaArg(7)}, [] { QXSDK::setIsNewUser(7); }),
        VoidRow("firebaseEvent/1", "fiE", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::firebaseEvent("t0-ü"); }),
        VoidRow("firebaseEvent/2", "fiEV",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::firebaseEvent("t0-ü", "t1-ü"); }),
        VoidRow("firebaseEventBatch/2", "fiEBt",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::firebaseEventBatch("t0-ü", "t1-ü"); }),
        VoidRow("firebaseEventBatchOverride/2", "fiEBtOd",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::firebaseEventBatchOverride("t0-ü", "t1-ü"); }),
        VoidRow("firebaseEventBatch/1", "fiEBt",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string())},
                [] { QXSDK::firebaseEventBatch("t0-ü"); }),
        VoidRow("firebaseEventBatchOverride/1", "fiEBtOd",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string())},
                [] { QXSDK::firebaseEventBatchOverride("t0-ü"); }),
        VoidRow("TGAEvent/empty", "TGE", {JavaArg(std::string("kvt_x")), JavaArg(std::string())},
                [] { QXSDK::TGAEvent("kvt_x", ""); }),
        VoidRow("AmazonKDSEvent/empty", "AoDE",
                {JavaArg(std::string("kvt_x")), JavaArg(std::string())},
                [] { QXSDK::AmazonKDSEvent("kvt_x", ""); }),
    });
}

// Several calls here take numbers that must not reach Java. getOwnValues gets Names(0) and -3 but
// expects just the array; the global and local leaderboard calls get Names(0), -3 and 50 and
// expect the array and 50. getQXFriendsLeaderBoard drops both -3 and 7, the number after each
// array, and keeps 50 between the arrays. reportAchievement expects its text alone. Forwarding a
// dropped number would change the argument list and fail the row.
TEST_F(QXSDKWrapperTest,
       CloudFileConfigurationLeaderboardAndGameCentreCallsPassTheirArgumentsInOrder) {
    // The result values are chosen to show a damaged conversion. 1LL << 41 is 2199023255552, which
    // doesn't fit in 32 bits, so getFireBaseCfgLong fails if the value passes through an int on
    // the way. The -9 of cancelDownloadFirebaseFile checks that the sign survives, and "rés-€"
    // contains characters of two and three UTF-8 bytes. submitScoreToCatagory takes its number
    // before its text, the reverse of submitFireBaseScore, so the two rows can't be copied from
    // each other.
    Check({
        VoidRow("uploadFirebaseFile", "ulFiF",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü")),
                 JavaArg(std::string("t2-ü"))},
                [] { QXSDK::uploadFirebaseFile("t0-ü", "t1-ü", "t2-ü"); }),
        VoidRow("forceUploadFirebaseFile", "fUlFiF",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü")),
                 JavaArg(std::string("t2-ü"))},
                [] { QXSDK::forceUploadFirebaseFile("t0-ü", "t1-ü", "t2-ü"); }),
        VoidRow("uploadFirebaseExceptionFile", "ulFiEF",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::uploadFirebaseExceptionFile("t0-ü", "t1-ü"); }),
        VoidRow("downloadFirebaseFile", "dlFiF",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü")),
                 JavaArg(std::string("t2-ü"))},
                [] { QXSDK::downloadFirebaseFile("t0-ü", "t1-ü", "t2-ü"); }),
        VoidRow("forceDownloadFirebaseFile", "fDlFiF",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü")),
                 JavaArg(std::string("t2-ü"))},
                [] { QXSDK::forceDownloadFirebaseFile("t0-ü", "t1-ü", "t2-ü"); }),
        VoidRow("DeleteFirebaseFile", "deFiFe",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::DeleteFirebaseFile("t0-ü", "t1-ü"); }),
        VoidRow("getFirebaseMetaData", "gtFiMD",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü")),
                 JavaArg(std::string("t2-ü"))},
                [] { QXSDK::getFirebaseMetaData("t0-ü", "t1-ü", "t2-ü"); }),
        VoidRow("isNeedDownloadFirebaseFile", "iNDlFiF",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::isNeedDownloadFirebaseFile("t0-ü", "t1-ü"); }),
        VoidRow("setFirebaseReplaceDataComplete", "sFiRpDC", {},
                [] { QXSDK::setFirebaseReplaceDataComplete(); }),
        VoidRow("setSyncType", "setSyncType", {JavaArg(7)}, [] { QXSDK::setSyncType(7); }),
        VoidRow("submitFireBaseScore", "smFiS", {JavaArg(std::string("t0-ü")), JavaArg(-3)},
                [] { QXSDK::submitFireBaseScore("t0-ü", -3); }),
        VoidRow("getFireBaseScores", "gtFiS", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::getFireBaseScores("t0-ü"); }),
        VoidRow("getFireBaseScoreByFBUserID", "gtFiSBFBUI",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::getFireBaseScoreByFBUserID("t0-ü", "t1-ü"); }),
        VoidRow("getFireBaseInfoboxVersion", "gtFiIbV", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::getFireBaseInfoboxVersion("t0-ü"); }),
        VoidRow("getFireBaseInfoboxUpdate", "gtFiIbU",
                {JavaArg(std::string("t0-ü")), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::getFireBaseInfoboxUpdate("t0-ü", "t1-ü"); }),
        VoidRow("setOwnValues", "sOVs", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::setOwnValues("t0-ü"); }),
        VoidRow("setQXLeaderBoardScores", "sQXLBSs", {JavaArg(7)},
                [] { QXSDK::setQXLeaderBoardScores(7); }),
        VoidRow("ClaimReward", "CmRd", {}, [] { QXSDK::ClaimReward(); }),
        VoidRow("GetActiveTimeAndRank", "GATAR", {}, [] { QXSDK::GetActiveTimeAndRank(); }),
        VoidRow("JoinActive", "JAc", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::JoinActive("t0-ü"); }),
        VoidRow("ActiveUploadScore", "AUdSc", {JavaArg(std::string("t0-ü")), JavaArg(-3)},
                [] { QXSDK::ActiveUploadScore("t0-ü", -3); }),
        VoidRow("ActiveModifyProperty", "AMdPy", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::ActiveModifyProperty("t0-ü"); }),
        VoidRow("UseRedeem", "URdm", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::UseRedeem("t0-ü"); }),
        VoidRow("authenticateLocalPlayer", "gcahLP", {}, [] { QXSDK::authenticateLocalPlayer(); }),
        VoidRow("submitScoreToCatagory", "sbScTC", {JavaArg(7), JavaArg(std::string("t1-ü"))},
                [] { QXSDK::submitScoreToCatagory(7, "t1-ü"); }),
        VoidRow("showLeaderboard", "shLb", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::showLeaderboard("t0-ü"); }),
        VoidRow("showGameCenter", "shGC", {}, [] { QXSDK::showGameCenter(); }),
        VoidRow("showAchievements", "shAm", {}, [] { QXSDK::showAchievements(); }),
        VoidRow("getGameCenterPlayerCenteredScores", "gGCPCSc", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::getGameCenterPlayerCenteredScores("t0-ü"); }),
        VoidRow("getGameCenterTopScores", "gGCTSc", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::getGameCenterTopScores("t0-ü"); }),
        VoidRow("getPlayerScore", "gPySc", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::getPlayerScore("t0-ü"); }),
        ResultRow<int>("cancelDownloadFirebaseFile", "clDlFiF", {}, -9,
                       [] { return QXSDK::cancelDownloadFirebaseFile(); }),
        ResultRow<std::string>("getFireBaseCfgString", "getFiCS", {JavaArg(std::string("t0-ü"))},
                               std::string("rés-€"),
                               [] { return QXSDK::getFireBaseCfgString("t0-ü"); }),
        ResultRow<long long>("getFireBaseCfgLong", "getFiCL", {JavaArg(std::string("t0-ü"))},
                             1LL << 41, [] { return QXSDK::getFireBaseCfgLong("t0-ü"); }),
        ResultRow<std::string>("getFireBaseDBData", "gtFiDBD", {JavaArg(std::string("t0-ü"))},
                               std::string("rés-€"),
                               [] { return QXSDK::getFireBaseDBData("t0-ü"); }),
        ResultRow<std::string>("getFirebaseRankID", "gtFiRkI", {}, std::string("rés-€"),
                               [] { return QXSDK::getFirebaseRankID(); }),
        ResultRow<int>("getInfoboxVersion", "gIbVe", {}, 12,
                       [] { return QXSDK::getInfoboxVersion(); }),
        ResultRow<std::string>("getFirebaseTestVaule1", "gFiTV1", {JavaArg(7)},
                               std::string("rés-€"),
                               [] { return QXSDK::getFirebaseTestVaule1(7); }),
        ResultRow<std::string>("getFirebaseTestVaule2", "gFiTV2", {JavaArg(7)},
                               std::string("rés-€"),
                               [] { return QXSDK::getFirebaseTestVaule2(7); }),
        ResultRow<std::string>("getFirebaseTestGroupID", "gFiTGId", {}, std::string("rés-€"),
                               [] { return QXSDK::getFirebaseTestGroupID(); }),
        ResultRow<std::string>("getFirebaseTestTestID", "gFiTTId", {}, std::string("rés-€"),
                               [] { return QXSDK::getFirebaseTestTestID(); }),
        VoidRow("getOwnValues", "gOVs", {JavaArg(Names(0))},
                [] { QXSDK::getOwnValues(Names(0), -3); }),
        VoidRow("getQXGlobalLeaderBoard", "gQXGLBd", {JavaArg(Names(0)), JavaArg(50)},
                [] { QXSDK::getQXGlobalLeaderBoard(Names(0), -3, 50); }),
        VoidRow("getQXLocalLeaderBoard", "gQXLLBd", {JavaArg(Names(0)), JavaArg(50)},
                [] { QXSDK::getQXLocalLeaderBoard(Names(0), -3, 50); }),
        VoidRow("getQXFriendsLeaderBoard", "gQXFLBd",
                {JavaArg(Names(0)), JavaArg(50), JavaArg(Names(3))},
                [] { QXSDK::getQXFriendsLeaderBoard(Names(0), -3, 50, Names(3), 7); }),
        VoidRow("reportAchievement", "rtAm", {JavaArg(std::string("t0-ü"))},
                [] { QXSDK::reportAchievement("t0-ü", -3, 50); }),
    });
}

// The caller gives no count here; the wrapper derives it from the list and sends it as the second
// argument. Null and empty lists are different cases: std::nullopt makes no call, while an empty
// vector makes one with a count of 0.
TEST_F(QXSDKWrapperTest, DeclaringProductsPassesTheirCountAndANullListMakesNoCall) {
    QXSDK::declareNoneConsumableProducts(std::vector<std::string>{"gem_α", "", "coin"});
    QXSDK::declareNoneConsumableProducts(std::nullopt);
    QXSDK::declareNoneConsumableProducts(std::vector<std::string>{});
    // Three calls were made above but two records are expected, as the middle one had no list. The
    // record at index 1 therefore belongs to the empty vector, not to the null one.
    auto calls = host->CallsTo("dcNCP");
    // ASSERT stops the test on a wrong size, since the indexing below would otherwise read past
    // the end of the vector.
    ASSERT_EQ(calls.size(), 2u);
    // The count is 3 because the empty name in the middle counts like the others; filtering out
    // blanks would give 2 and a shorter array.
    EXPECT_EQ(calls[0].args,
              (std::vector<JavaArg>{std::vector<std::string>{"gem_α", "", "coin"}, 3}));
    EXPECT_EQ(calls[1].args, (std::vector<JavaArg>{std::vector<std::string>{}, 0}));
}

// A missing array must keep its place in the argument list, unlike in
// declareNoneConsumableProducts, where a missing list cancels the whole call. Here the calls still
// go out, with a null where the array would have been.
TEST_F(QXSDKWrapperTest, NullArraysOfTheServiceCallsTravelAsNullStringArrays) {
    QXSDK::getQXFriendsLeaderBoard(std::nullopt, 3, 50, std::nullopt, 2);
    QXSDK::getAllProductsInfo(std::nullopt, 1, std::vector<std::string>{"sub"}, 1);
    // The null carries its Java type, so the comparison also fails if the wrapper sends a null of
    // some other type, such as a plain string, in the array's position.
    const JavaArg null = JavaNull{JavaType::StringArray};
    // The 3 and the 2 given with the null arrays are absent here, so the numbers are dropped for
    // null arrays just as for filled ones. at(0) throws if no call was recorded, which fails the
    // test instead of reading beyond an empty vector.
    EXPECT_EQ(host->CallsTo("gQXFLBd").at(0).args, (std::vector<JavaArg>{null, 50, null}));
    // Null and filled arrays can be mixed in one call: the first is null and the second holds
    // "sub". Both numbers are passed on, and the first stays 1 although its array is null.
    EXPECT_EQ(host->CallsTo("gAPIN").at(0).args,
              (std::vector<JavaArg>{null, 1, std::vector<std::string>{"sub"}, 1}));
}

// These operations exist in the shared interface but do nothing on the Android side. The queries
// answer with neutral values, false, 0 or an empty string, so a caller can use the result without
// checking the platform first.
TEST_F(QXSDKWrapperTest, IosOnlyOperationsMakeNoCallAndGiveFixedAnswers) {
    QXSDK::purchaseSubscriptionDiscount("a", "b", "c");
    QXSDK::restorePurchase();
    QXSDK::loginAppleID();
    QXSDK::logoutAppleID();
    EXPECT_FALSE(QXSDK::isCanBuySubscriptionDiscount());
    EXPECT_EQ(QXSDK::getSubscriptionExpireDateSec(), 0);
    EXPECT_EQ(QXSDK::getIsSubscriptionTrial(), 0);
    EXPECT_FALSE(QXSDK::isSupportAppleID());
    EXPECT_FALSE(QXSDK::isAppleIDAlreadyLogin());
    EXPECT_EQ(QXSDK::getAppleUserID(), "");
    EXPECT_FALSE(QXSDK::isCanRatePopup());
    // This check comes last so that it covers all the calls above, the queries included: a fixed
    // answer must not be fetched from Java.
    EXPECT_TRUE(host->Calls().empty());
}

// Two kinds of failure are kept apart. With Android switched off, the wrapper raises
// NullReferenceError; with it on, an exception from the Java method surfaces as JavaException.
// Neither is swallowed by these calls, in contrast to emailTo, which logs an opener error and
// returns.
TEST_F(QXSDKWrapperTest, OffAndroidTheNewCallsRaise) {
    // The switch is static and not part of the fixture object, so it stays off until it is set
    // again further down.
    platform::JavaBridge::SetAndroid(false);
    EXPECT_THROW(QXSDK::purchase("a", 1), platform::NullReferenceError);
    EXPECT_THROW(QXSDK::TGAEvent("e", ""), platform::NullReferenceError);
    EXPECT_THROW(QXSDK::uploadFirebaseExceptionFile("g", "p"), platform::NullReferenceError);
    // Recorded state is cleared before the second half, and Android must be on again before
    // getEmailBody runs, because this half is about an error from the Java method itself and not
    // about the platform being absent.
    host->Clear();
    platform::JavaBridge::SetAndroid(true);
    // The exception is registered under the class and the short Java name gElBd, the one that
    // getEmailBody uses in the purchase and mail table. With the wrapper's own name here, the call
    // would not meet the prepared exception.
    host->SetException(kSdk, "gElBd", "java.lang.RuntimeException: no device");
    EXPECT_THROW(QXSDK::getEmailBody(), platform::JavaException);
}

// Fixture for the mail tests: it replaces the URL opener with a handler that records each link, or
// fails on request, so no mail program is needed.
class EmailToTest : public sdktest::SdkTest {
  protected:
    // The base fixture is set up first and the handler is installed on top of it; TearDown undoes
    // the two in the opposite order.
    void SetUp() override {
        SdkTest::SetUp();
        // The handler captures this and reads failWith at the moment of the call, so a test can
        // set failWith after SetUp and still get the failure.
        platform::UrlOpener::SetHandler([this](const std::string& url) {
            // The throw comes before the link is stored, so a failed attempt leaves no entry in
            // opened.
            if (failWith) throw std::runtime_error(*failWith);
            opened.push_back(url);
        });
    }
    void TearDown() override {
        // The handler holds a pointer to this fixture object, which is destroyed after the test.
        // Leaving it installed would let a later URL call write into a dead object.
        platform::UrlOpener::SetHandler(nullptr);
        SdkTest::TearDown();
    }
    // Links in the order in which they were opened, exactly as the handler received them.
    std::vector<std::string> opened;
    // Empty means that opening succeeds; a value becomes the message of the runtime_error thrown
    // by the handler.
    std::optional<std::string> failWith;
};

// emailTo takes body, address, subject, but the link puts the address first, then subject, then
// body. Subject and body are escaped while the address goes in unchanged, which is why its "+"
// stays a "+" here and why unsuitable addresses have to be refused.
TEST_F(EmailToTest, SubjectAndBodyAreEscapedByteByByteAndTheAddressIsCopied) {
    QXSDK::emailTo("a b", "help.desk+x@game.example", "Hi&Bye");
    QXSDK::emailTo(std::nullopt, "a@b.c", std::nullopt);
    ASSERT_EQ(opened.size(), 2u);
    // "Hi&Bye" becomes Hi%26Bye; a bare "&" would end the subject and start a new field. The space
    // in "a b" becomes "+".
    EXPECT_EQ(opened[0], "mailto:help.desk+x@game.example?subject=Hi%26Bye&body=a+b");
    // A missing subject or body counts as empty text, and its field name stays in the link with
    // nothing after the equals sign.
    EXPECT_EQ(opened[1], "mailto:a@b.c?subject=&body=");
    // The link goes through UrlOpener alone, so no Java call may be recorded.
    EXPECT_TRUE(host->Calls().empty());
}

// The table fixes the exact output form: a space turns into "+", a small set of ASCII characters
// stays, and the other bytes become "%" with two lower-case hex digits. Since "+" stands for a
// space, a literal "+" has to become %2b, or the two could not be told apart. Upper-case digits
// would be equivalent in a URL but fail these comparisons.
TEST_F(EmailToTest, EscapeClasses) {
    struct Case {
        std::string text, escaped;
    };
    // Escaping works on UTF-8 bytes, not characters: "é" is the two bytes c3 a9 and "€" the three
    // bytes e2 82 ac, giving five escapes in all. The text with a zero byte is built with an
    // explicit length of 3, because construction from a plain literal would stop at that byte and
    // leave just "a"; its expected form a%00b shows that the escaping doesn't stop there either.
    const std::vector<Case> cases = {
        {"", ""},
        {" ", "+"},
        {"AZaz09-_.~()*", "AZaz09-_.~()*"},  // unreserved bytes stay
        {"@&;:<>=?", "%40%26%3b%3a%3c%3e%3d%3f"},
        {"\"'/\\!#%+", "%22%27%2f%5c%21%23%25%2b"},
        {"$,{}|^[]`", "%24%2c%7b%7d%7c%5e%5b%5d%60"},
        {std::string("\t\n\r\x1f\x7f", 5), "%09%0a%0d%1f%7f"},
        {"é€", "%c3%a9%e2%82%ac"},  // every byte of a multi-byte character
        {std::string("a\0b", 3), "a%00b"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the input text
    // is printed to identify the one that failed.
    for (const auto& c : cases) EXPECT_EQ(QXSDK::EscapeMailText(c.text), c.escaped) << c.text;
}

// As the address is copied without escaping, characters with a meaning in a link must not get
// through: "?" begins the fields, "&" separates them, "#" begins a fragment and "%" begins an
// escape. The list also has a space, a line break that would start a new mail header, and a zero
// byte, kept in the string by the explicit length of 6.
TEST_F(EmailToTest, AnAddressThatWouldAddLinkFieldsIsRefusedAndLogged) {
    for (const std::string& address :
         std::vector<std::string>{"a@b.c?cc=evil@x.y", "a@b.c&body=x", "a@b.c#x", "a%40b.c",
                                  "a @b.c", "a@b.c\r\nBcc: x", std::string("a@b\0.c", 6)}) {
        // Clearing the log for each address makes the count of 1 below apply to that address
        // alone; without it the entries would add up over the loop.
        log.Clear();
        QXSDK::emailTo("body", address, "subject");
        // A refusal is reported through the log and not by an exception, and exactly once per
        // call.
        EXPECT_EQ(log.Count("Error when QuenmarkIAPSDK.emailTo:"), 1u) << address;
    }
    // Checked once after the loop, this covers all the addresses: a logged refusal must also mean
    // that no link was opened.
    EXPECT_TRUE(opened.empty());
}

// Unlike the wrapper calls that let bridge errors through, emailTo keeps a failing opener from
// reaching its caller, so the log is the place where the failure shows.
TEST_F(EmailToTest, AnOpenerErrorIsLoggedAndSwallowed) {
    failWith = "no mail app";
    EXPECT_NO_THROW(QXSDK::emailTo("b", "a@b.c", "s"));
    // The opener's message follows the prefix directly, with no space after the colon; code that
    // searches the log depends on this exact form.
    EXPECT_TRUE(log.Contains("Error when QuenmarkIAPSDK.emailTo:no mail app"));
}

// The address can be overridden by configuration, while the subject is a constant. A plain TEST is
// enough, as neither the Java host nor the URL handler takes part.
TEST(FeedbackMail, TheAddressIsASetting) {
    using TOLVANE::QXSDKFramework::SdkSettings;
    // Settings are static, so values applied by an earlier test could still be in force; the reset
    // makes the next read return the built-in address.
    SdkSettings::Reset();
    // The built-in address is copied and compared later rather than written out, so changing the
    // default doesn't require a change here.
    const std::string builtIn = QXSDK::FEEDBACK_EMAIL();
    EXPECT_FALSE(builtIn.empty());
    SdkSettings::Apply(nlohmann::json{{"feedbackEmail", "care@studio.example"}});
    EXPECT_EQ(QXSDK::FEEDBACK_EMAIL(), "care@studio.example");
    // A value of the wrong JSON type, here a number in place of text, is ignored without an
    // exception. The address applied before it stays; it does not fall back to the built-in one.
    SdkSettings::Apply(nlohmann::json{{"feedbackEmail", 5}});
    EXPECT_EQ(QXSDK::FEEDBACK_EMAIL(), "care@studio.example");
    // This reset is both the last step under test and the cleanup that keeps the studio address
    // out of tests that run afterwards.
    SdkSettings::Reset();
    EXPECT_EQ(QXSDK::FEEDBACK_EMAIL(), builtIn);
    // STREQ compares the characters; EXPECT_EQ on C strings would compare their pointers.
    EXPECT_STREQ(QXSDK::FEEDBACK_SUBJECT, "Feedback");
}
