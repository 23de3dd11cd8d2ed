// QXSDK's calls of the cloud file, remote configuration, leaderboard and
// other services.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/qxsdk.h"
#include "sdk/sdk_java_call.h"

namespace TOLVANE::Tools::Wrapper {

void QXSDK::uploadFirebaseFile(const std::string& strGameName, const std::string& strFilePath,
                               const std::string& strMetaDataKeys) {
    SdkJavaCall::Static(kQXSDKClass, "ulFiF", strGameName, strFilePath, strMetaDataKeys);
}

void QXSDK::forceUploadFirebaseFile(const std::string& strGameName, const std::string& strFilePath,
                                    const std::string& strMetaDataKeys) {
    SdkJavaCall::Static(kQXSDKClass, "fUlFiF", strGameName, strFilePath, strMetaDataKeys);
}

void QXSDK::uploadFirebaseExceptionFile(const std::string& strGameName,
                                        const std::string& strFilePath) {
    SdkJavaCall::Static(kQXSDKClass, "ulFiEF", strGameName, strFilePath);
}

void QXSDK::downloadFirebaseFile(const std::string& strGameName, const std::string& strFileName,
                                 const std::string& strFileTmp) {
    SdkJavaCall::Static(kQXSDKClass, "dlFiF", strGameName, strFileName, strFileTmp);
}

void QXSDK::forceDownloadFirebaseFile(const std::string& strGameName,
                                      const std::string& strFileName,
                                      const std::string& strFileTmp) {
    SdkJavaCall::Static(kQXSDKClass, "fDlFiF", strGameName, strFileName, strFileTmp);
}

void QXSDK::DeleteFirebaseFile(const std::string& strGameName, const std::string& strFileName) {
    SdkJavaCall::Static(kQXSDKClass, "deFiFe", strGameName, strFileName);
}

void QXSDK::getFirebaseMetaData(const std::string& strGameName, const std::string& strFileName,
                                const std::string& strMetaDataKeys) {
    SdkJavaCall::Static(kQXSDKClass, "gtFiMD", strGameName, strFileName, strMetaDataKeys);
}

void QXSDK::isNeedDownloadFirebaseFile(const std::string& strGameName,
                                       const std::string& strFileName) {
    SdkJavaCall::Static(kQXSDKClass, "iNDlFiF", strGameName, strFileName);
}

int QXSDK::cancelDownloadFirebaseFile() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "clDlFiF");
}

void QXSDK::setFirebaseReplaceDataComplete() {
    SdkJavaCall::Static(kQXSDKClass, "sFiRpDC");
}

void QXSDK::setSyncType(int type) {
    SdkJavaCall::Static(kQXSDKClass, "setSyncType", type);
}

std::string QXSDK::getFireBaseCfgString(const std::string& strKey) {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "getFiCS", strKey);
}

long long QXSDK::getFireBaseCfgLong(const std::string& strKey) {
    return SdkJavaCall::Static<long long>(kQXSDKClass, "getFiCL", strKey);
}

std::string QXSDK::getFireBaseDBData(const std::string& strUrl) {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gtFiDBD", strUrl);
}

std::string QXSDK::getFirebaseRankID() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gtFiRkI");
}

void QXSDK::submitFireBaseScore(const std::string& strGame, int nScore) {
    SdkJavaCall::Static(kQXSDKClass, "smFiS", strGame, nScore);
}

void QXSDK::getFireBaseScores(const std::string& strGame) {
    SdkJavaCall::Static(kQXSDKClass, "gtFiS", strGame);
}

void QXSDK::getFireBaseScoreByFBUserID(const std::string& strGame, const std::string& strID) {
    SdkJavaCall::Static(kQXSDKClass, "gtFiSBFBUI", strGame, strID);
}

void QXSDK::getFireBaseInfoboxVersion(const std::string& strGame) {
    SdkJavaCall::Static(kQXSDKClass, "gtFiIbV", strGame);
}

void QXSDK::getFireBaseInfoboxUpdate(const std::string& strGame, const std::string& strLanguage) {
    SdkJavaCall::Static(kQXSDKClass, "gtFiIbU", strGame, strLanguage);
}

int QXSDK::getInfoboxVersion() {
    return SdkJavaCall::Static<int>(kQXSDKClass, "gIbVe");
}

std::string QXSDK::getFirebaseTestVaule1(int nIndex) {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gFiTV1", nIndex);
}

std::string QXSDK::getFirebaseTestVaule2(int nIndex) {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gFiTV2", nIndex);
}

std::string QXSDK::getFirebaseTestGroupID() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gFiTGId");
}

std::string QXSDK::getFirebaseTestTestID() {
    return SdkJavaCall::Static<std::string>(kQXSDKClass, "gFiTTId");
}

void QXSDK::setOwnValues(const std::string& jsonData) {
    SdkJavaCall::Static(kQXSDKClass, "sOVs", jsonData);
}

void QXSDK::setQXLeaderBoardScores(int score) {
    SdkJavaCall::Static(kQXSDKClass, "sQXLBSs", score);
}

void QXSDK::ClaimReward() {
    SdkJavaCall::Static(kQXSDKClass, "CmRd");
}

void QXSDK::GetActiveTimeAndRank() {
    SdkJavaCall::Static(kQXSDKClass, "GATAR");
}

void QXSDK::JoinActive(const std::string& jsonData) {
    SdkJavaCall::Static(kQXSDKClass, "JAc", jsonData);
}

void QXSDK::ActiveUploadScore(const std::string& gameType, int score) {
    SdkJavaCall::Static(kQXSDKClass, "AUdSc", gameType, score);
}

void QXSDK::ActiveModifyProperty(const std::string& jsonData) {
    SdkJavaCall::Static(kQXSDKClass, "AMdPy", jsonData);
}

void QXSDK::UseRedeem(const std::string& redeemid) {
    SdkJavaCall::Static(kQXSDKClass, "URdm", redeemid);
}

void QXSDK::authenticateLocalPlayer() {
    SdkJavaCall::Static(kQXSDKClass, "gcahLP");
}

void QXSDK::submitScoreToCatagory(int score, const std::string& chcat) {
    SdkJavaCall::Static(kQXSDKClass, "sbScTC", score, chcat);
}

void QXSDK::showLeaderboard(const std::string& chcat) {
    SdkJavaCall::Static(kQXSDKClass, "shLb", chcat);
}

void QXSDK::showGameCenter() {
    SdkJavaCall::Static(kQXSDKClass, "shGC");
}

void QXSDK::showAchievements() {
    SdkJavaCall::Static(kQXSDKClass, "shAm");
}

void QXSDK::getGameCenterPlayerCenteredScores(const std::string& leaderboardID) {
    SdkJavaCall::Static(kQXSDKClass, "gGCPCSc", leaderboardID);
}

void QXSDK::getGameCenterTopScores(const std::string& leaderboardID) {
    SdkJavaCall::Static(kQXSDKClass, "gGCTSc", leaderboardID);
}

void QXSDK::getPlayerScore(const std::string& leaderboardID) {
    SdkJavaCall::Static(kQXSDKClass, "gPySc", leaderboardID);
}

void QXSDK::getOwnValues(std::optional<std::vector<std::string>> fields, int count) {
    (void)count;
    SdkJavaCall::Static(kQXSDKClass, "gOVs", std::move(fields));
}

void QXSDK::getQXGlobalLeaderBoard(std::optional<std::vector<std::string>> fields, int count,
                                   int limit) {
    (void)count;
    SdkJavaCall::Static(kQXSDKClass, "gQXGLBd", std::move(fields), limit);
}

void QXSDK::getQXLocalLeaderBoard(std::optional<std::vector<std::string>> fields, int count,
                                  int limit) {
    (void)count;
    SdkJavaCall::Static(kQXSDKClass, "gQXLLBd", std::move(fields), limit);
}

void QXSDK::getQXFriendsLeaderBoard(std::optional<std::vector<std::string>> fields, int count,
                                    int limit, std::optional<std::vector<std::string>> friendList,
                                    int friendCount) {
    (void)count;
    (void)friendCount;
    SdkJavaCall::Static(kQXSDKClass, "gQXFLBd", std::move(fields), limit, std::move(friendList));
}

void QXSDK::reportAchievement(const std::string& identifier, int percentComplete,
                              int showCompletionBanner) {
    (void)percentComplete;
    (void)showCompletionBanner;
    SdkJavaCall::Static(kQXSDKClass, "rtAm", identifier);
}

}  // namespace TOLVANE::Tools::Wrapper
