/*
 * Registers the Barcodes tool with its names and search words, and creates a new parentless view
 * whenever one is asked for.
 */
#include "tools/encoding/ui/QRCodeTool.h"
#include "tools/encoding/ui/QRCodeUI.h"

QRCodeTool::QRCodeTool()
    : ToolBase(QStringLiteral("Barcodes"),
               QStringLiteral("Encoding"),
               QStringLiteral("Create QR codes and Code 128 barcodes; read them from images or the camera"),
               QStringLiteral("qr code barcode code128 scan camera read generate image png"),
               QStringLiteral("QR"))
{
}

ToolView* QRCodeTool::CreateView()
{
    return new QRCodeUI();
}
