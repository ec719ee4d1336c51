/*
 * Converts the core's file-transfer events and component-metadata answers into plain models. An
 * FTP event that ends a download without success also gets a text for the operator, chosen from
 * its status; progress and successful ends carry no error.
 */
#include "native/vehicle_file_models.h"

namespace kestrix {

namespace {

// The operator's text for a download that ended without the file.
QString describe(const FtpEvent& event) {
    switch (event.status) {
        case 2:
            return QStringLiteral("連線中斷");
        case 3:
            return QStringLiteral("飛控沒有回應");
        case 4:
            // Only this status looks at the NAK code: a missing file gets its own text, and other
            // codes are shown as a number.
            return event.nak == kFtpFileNotFound ? QStringLiteral("飛控沒有這個檔案")
                                                 : QStringLiteral("飛控拒絕讀取（MAV_FTP_ERR ") +
                                                       QString::number(event.nak) + QStringLiteral("）");
        case 6:
            return QStringLiteral("檔案太大");
        case 8:
            return QStringLiteral("已取消");
        case 9:
            return QStringLiteral("記憶體不足");
        default:
            return QStringLiteral("傳輸失敗（狀態 ") + QString::number(event.status) + QStringLiteral("）");
    }
}

}  // namespace

FileTransferModel FileTransferModel::fromNative(const FtpEvent& event) {
    FileTransferModel model;
    model.requestId = event.requestId;
    model.done = event.kind == FtpEventKind::done;
    model.received = event.bytesDone;
    model.total = event.bytesTotal;
    model.data = event.data;
    // Both tests are needed: a progress event is not an end, so its status must not be turned into
    // an error.
    if (model.done && !event.isSuccess()) {
        model.error = describe(event);
    }
    return model;
}

ComponentMetadataModel ComponentMetadataModel::fromNative(const ComponentMetadata& metadata) {
    // Only status 0 counts as an answer with a location; uri and crc are copied either way, so
    // check ok first.
    return ComponentMetadataModel{metadata.vehicle.link, metadata.vehicle.system, metadata.status == 0,
                                  metadata.uri, metadata.crc};
}

}  // namespace kestrix
