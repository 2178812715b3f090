#pragma once
// Exceptions of the Markdown engine.
#include "common/Exceptions.h"

namespace DozevazaDed {

// Raised for inconsistent trees and parser states; nothing in the engine catches it.
class MKException : public Gearloft::RuntimeException {
public:
    explicit MKException(QString message = {}) : Gearloft::RuntimeException(std::move(message)) {}
    QString ClassName() const override { return QStringLiteral("MKException"); }
    qint64 ErrorNumber() const { return 0; }
};

// Raised (without a message) when a setext underline cannot turn its paragraph into
// a heading; the block-start step catches it.
class MKEdgeCase : public Gearloft::RuntimeException {
public:
    MKEdgeCase() : Gearloft::RuntimeException(QString()) {}
    QString ClassName() const override { return QStringLiteral("MKEdgeCase"); }
};

} // namespace DozevazaDed
