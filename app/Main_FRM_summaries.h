#pragma once
// Shared by the two summary XML files (vaccinations and eligible patients).
#include "platform/automation.h"
#include "platform/xmldocument.h"

#include <QString>
#include <functional>

class QWidget;

// The path prefix of the summary XML files: the roaming application-data folder joined to
// "Desktop" (the file name then follows at once, with no separator).
QString DammiCartellaDesktop();

// The fixed path of a summary XML file: DammiCartellaDesktop, the doctor's fiscal code and the
// suffix, run together. The fiscal code comes from the host: a path separator in it is replaced,
// so that it can only name a file in that folder.
QString PercorsoXmlRiepilogo(const QString &codiceFiscale, const QString &suffisso);
// Saves a summary document (version 1.0, UTF-8, standalone) to its path, creating the folder when
// missing; the file holds patient data and is readable by the user alone. Raises on failure.
void SalvaXmlRiepilogoSuFile(platform::XmlDocument &doc, const QString &path);

// The first non-empty line of a message, trimmed: the boxes show one line, never a trace.
QString PrimaRigaMessaggio(const QString &message);

// Converts the summary XML with the stylesheet (relative to the program's folder) and renders the
// PDF at pdfPath, with the hourglass meanwhile and the owner's window painted again first (without
// the box or dialog that asked for it). The new PDF takes the place of an earlier one only
// once it is complete, so a failure leaves that one as it was. A failure is told in one line
// ("Impossibile creare il PDF: " and the reason, then `tralasciato`: what the failure leaves
// undone besides) and gives false.
bool CreaPdfRiepilogo(const platform::OleVariant &foEngine, const QString &xsl, const QString &xml, const QString &pdfPath,
                      QWidget *owner, const QString &tralasciato = QString());
// Opens a finished PDF with the desktop's viewer; when none opens it, says where it was saved.
void ApriPdfRiepilogo(const QString &pdfPath, QWidget *owner);

// Counts a walk over rows that come grouped by category and, inside one, by band: a new category
// opens a "Categoria" element (Nome, Code) under the parent, a new band a "Fascia" element (Nome,
// Value "1") under the category, and the same band again raises that Value. One pass, no table.
class ConteggioCategorie {
public:
    // The next row opens a new category whatever its code (a new group of the parent).
    void reset() { m_hasCategoria = false; }
    // nome gives the category's Nome; it is read only when the row opens a category.
    void conta(platform::XmlNode parent, const QString &categoria, const std::function<QString()> &nome, const QString &fascia);

private:
    QString m_categoria, m_fascia;
    bool m_hasCategoria = false, m_hasFascia = false;
    int m_count = 0;
    platform::XmlNode m_categoriaNode, m_fasciaNode;
};
