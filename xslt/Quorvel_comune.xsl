<?xml version="1.0" encoding="UTF-8"?>
<!-- Page layout shared by the summary reports: A4 landscape, a title block with the doctor and the
     print date, a footer with the page number, and the cell styles of the tables. -->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">

  <xsl:attribute-set name="cella">
    <xsl:attribute name="border">0.4pt solid #808080</xsl:attribute>
    <xsl:attribute name="padding">1.2mm</xsl:attribute>
  </xsl:attribute-set>

  <xsl:attribute-set name="intestazione-colonna" use-attribute-sets="cella">
    <xsl:attribute name="background-color">#dde4ee</xsl:attribute>
    <xsl:attribute name="font-weight">bold</xsl:attribute>
    <xsl:attribute name="display-align">center</xsl:attribute>
  </xsl:attribute-set>

  <!-- The whole document: $titolo and $sottotitolo head the first page, $corpo follows. -->
  <xsl:template name="documento">
    <xsl:param name="titolo"/>
    <xsl:param name="sottotitolo"/>
    <xsl:param name="corpo"/>
    <fo:root font-family="DejaVu Sans" font-size="9pt" language="it">
      <fo:layout-master-set>
        <fo:simple-page-master master-name="A4" page-width="297mm" page-height="210mm"
                               margin-top="12mm" margin-bottom="10mm" margin-left="15mm" margin-right="15mm">
          <fo:region-body margin-bottom="10mm"/>
          <fo:region-after extent="7mm"/>
        </fo:simple-page-master>
      </fo:layout-master-set>
      <fo:page-sequence master-reference="A4">
        <fo:static-content flow-name="xsl-region-after">
          <fo:block font-size="7.5pt" color="#555555" text-align-last="justify" border-top="0.4pt solid #808080" padding-top="1mm">
            <xsl:text>Dr. </xsl:text>
            <xsl:value-of select="concat(/*/MedicoNome, ' ', /*/MedicoCognome)"/>
            <xsl:text> - stampato il </xsl:text>
            <xsl:value-of select="/*/Stampato"/>
            <fo:leader leader-pattern="space"/>
            <xsl:text>Pagina </xsl:text>
            <fo:page-number/>
            <xsl:text> di </xsl:text>
            <fo:page-number-citation ref-id="fine-documento"/>
          </fo:block>
        </fo:static-content>
        <fo:flow flow-name="xsl-region-body">
          <fo:block font-size="15pt" font-weight="bold" space-after="1.5mm">
            <xsl:value-of select="$titolo"/>
          </fo:block>
          <fo:block font-size="10pt" space-after="1mm">
            <xsl:text>Dr. </xsl:text>
            <xsl:value-of select="concat(/*/MedicoNome, ' ', /*/MedicoCognome)"/>
            <xsl:text> - Codice fiscale </xsl:text>
            <xsl:value-of select="/*/MedicoCF"/>
          </fo:block>
          <fo:block font-size="10pt" space-after="5mm" border-bottom="0.8pt solid #404040" padding-bottom="2mm">
            <xsl:value-of select="$sottotitolo"/>
          </fo:block>
          <xsl:copy-of select="$corpo"/>
          <fo:block id="fine-documento"/>
        </fo:flow>
      </fo:page-sequence>
    </fo:root>
  </xsl:template>

  <!-- The bands as header cells of a table: their descriptions, in the order of the band table. -->
  <xsl:template name="colonne-fasce">
    <xsl:for-each select="/*/Fasce/Fascia">
      <fo:table-column column-width="proportional-column-width(1)"/>
    </xsl:for-each>
  </xsl:template>

  <!-- The header repeats on every page the table runs over. $titolo, when given, heads it across
       all columns; on a page that continues the table it is followed by the "segue" marker of the
       first row there (see riga-fasce). -->
  <xsl:template name="intestazione-fasce">
    <xsl:param name="prima" select="'Categoria'"/>
    <xsl:param name="titolo" select="''"/>
    <fo:table-header>
      <xsl:if test="string($titolo) != ''">
        <fo:table-row>
          <fo:table-cell number-columns-spanned="{count(/*/Fasce/Fascia) + 2}" padding-bottom="1.5mm">
            <fo:block font-size="11pt" font-weight="bold">
              <xsl:value-of select="$titolo"/>
              <fo:retrieve-table-marker retrieve-class-name="segue" retrieve-position-within-table="first-starting"
                                        retrieve-boundary-within-table="table-fragment"/>
            </fo:block>
          </fo:table-cell>
        </fo:table-row>
      </xsl:if>
      <fo:table-row>
        <fo:table-cell xsl:use-attribute-sets="intestazione-colonna">
          <fo:block><xsl:value-of select="$prima"/></fo:block>
        </fo:table-cell>
        <xsl:for-each select="/*/Fasce/Fascia">
          <fo:table-cell xsl:use-attribute-sets="intestazione-colonna" text-align="center">
            <fo:block><xsl:value-of select="@Desc"/></fo:block>
          </fo:table-cell>
        </xsl:for-each>
        <fo:table-cell xsl:use-attribute-sets="intestazione-colonna" text-align="center">
          <fo:block>Totale</fo:block>
        </fo:table-cell>
      </fo:table-row>
    </fo:table-header>
  </xsl:template>

  <!-- One table row: the name, the count of each band of the table, and the row's total.
       $categoria holds Fascia elements with Nome (band code) and Value (count). With $segue 'si'
       the row marks the table as continued when a page starts with it; the first row says 'no',
       so the page where the table begins shows its heading alone. -->
  <xsl:template name="riga-fasce">
    <xsl:param name="nome"/>
    <xsl:param name="categoria"/>
    <xsl:param name="totale" select="false()"/>
    <xsl:param name="segue" select="''"/>
    <fo:table-row keep-together.within-page="always">
      <xsl:if test="$totale">
        <xsl:attribute name="background-color">#f0f0f0</xsl:attribute>
        <xsl:attribute name="font-weight">bold</xsl:attribute>
      </xsl:if>
      <fo:table-cell xsl:use-attribute-sets="cella">
        <xsl:choose>
          <xsl:when test="$segue = 'si'">
            <fo:marker marker-class-name="segue">&#160;(segue)</fo:marker>
          </xsl:when>
          <xsl:when test="$segue = 'no'">
            <fo:marker marker-class-name="segue"/>
          </xsl:when>
        </xsl:choose>
        <fo:block>
          <xsl:call-template name="a-capo">
            <xsl:with-param name="testo" select="$nome"/>
            <xsl:with-param name="lunghezza" select="30"/>
          </xsl:call-template>
        </fo:block>
      </fo:table-cell>
      <xsl:for-each select="/*/Fasce/Fascia">
        <fo:table-cell xsl:use-attribute-sets="cella" text-align="right">
          <fo:block><xsl:value-of select="sum($categoria/Fascia[@Nome = current()/@Code]/@Value)"/></fo:block>
        </fo:table-cell>
      </xsl:for-each>
      <fo:table-cell xsl:use-attribute-sets="cella" text-align="right" font-weight="bold">
        <fo:block><xsl:value-of select="sum($categoria/Fascia/@Value)"/></fo:block>
      </fo:table-cell>
    </fo:table-row>
  </xsl:template>

  <!-- A text that may also break inside a word: a word longer than $lunghezza characters (about
       what its column holds of the widest letters) gets a break opportunity, a zero-width space,
       after each character, so that a value as long as its field wraps inside its cell instead of
       running into the next one. Shorter words break at blanks only. -->
  <xsl:template name="a-capo">
    <xsl:param name="testo"/>
    <xsl:param name="lunghezza"/>
    <xsl:variable name="parola">
      <xsl:choose>
        <xsl:when test="contains($testo, ' ')"><xsl:value-of select="substring-before($testo, ' ')"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$testo"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:choose>
      <xsl:when test="string-length($parola) &gt; $lunghezza">
        <xsl:call-template name="spezza">
          <xsl:with-param name="parola" select="$parola"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><xsl:value-of select="$parola"/></xsl:otherwise>
    </xsl:choose>
    <xsl:if test="contains($testo, ' ')">
      <xsl:text> </xsl:text>
      <xsl:call-template name="a-capo">
        <xsl:with-param name="testo" select="substring-after($testo, ' ')"/>
        <xsl:with-param name="lunghezza" select="$lunghezza"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <xsl:template name="spezza">
    <xsl:param name="parola"/>
    <xsl:value-of select="substring($parola, 1, 1)"/>
    <xsl:if test="string-length($parola) &gt; 1">
      <xsl:text>&#x200B;</xsl:text>
      <xsl:call-template name="spezza">
        <xsl:with-param name="parola" select="substring($parola, 2)"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

</xsl:stylesheet>
