<?xml version="1.0" encoding="UTF-8"?>
<!-- Summary of the vaccinations, list form: one row per vaccination. -->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="Quorvel_comune.xsl"/>
  <xsl:output method="xml" encoding="UTF-8" indent="no"/>

  <xsl:template match="/vaccinazioni">
    <xsl:call-template name="documento">
      <xsl:with-param name="titolo" select="concat('Riepilogo vaccinazioni', Campagna)"/>
      <xsl:with-param name="sottotitolo" select="concat('Vaccinazioni eseguite dal ', Dal, ' al ', Al)"/>
      <xsl:with-param name="corpo">
        <xsl:choose>
          <xsl:when test="Vaccino">
            <fo:table table-layout="fixed" width="100%" font-size="8pt">
              <!-- Wide enough for a 16-character fiscal code and the "Dose" heading. -->
              <fo:table-column column-width="proportional-column-width(0.6)"/>
              <fo:table-column column-width="proportional-column-width(1.4)"/>
              <fo:table-column column-width="proportional-column-width(2.7)"/>
              <fo:table-column column-width="proportional-column-width(2.7)"/>
              <fo:table-column column-width="proportional-column-width(1.4)"/>
              <fo:table-column column-width="proportional-column-width(0.6)"/>
              <fo:table-column column-width="proportional-column-width(1.2)"/>
              <fo:table-column column-width="proportional-column-width(2.6)"/>
              <fo:table-column column-width="proportional-column-width(1.6)"/>
              <fo:table-column column-width="proportional-column-width(1.4)"/>
              <fo:table-column column-width="proportional-column-width(0.9)"/>
              <fo:table-column column-width="proportional-column-width(2.5)"/>
              <fo:table-header>
                <fo:table-row>
                  <xsl:call-template name="titolo"><xsl:with-param name="testo" select="'N.'"/></xsl:call-template>
                  <xsl:call-template name="titolo"><xsl:with-param name="testo" select="'Data'"/></xsl:call-template>
                  <xsl:call-template name="titolo"><xsl:with-param name="testo" select="'Paziente'"/></xsl:call-template>
                  <xsl:call-template name="titolo"><xsl:with-param name="testo" select="'Codice fiscale'"/></xsl:call-template>
                  <xsl:call-template name="titolo"><xsl:with-param name="testo" select="'Nato il'"/></xsl:call-template>
                  <xsl:call-template name="titolo"><xsl:with-param name="testo" select="'Età'"/></xsl:call-template>
                  <xsl:call-template name="titolo"><xsl:with-param name="testo" select="'Vaccino'"/></xsl:call-template>
                  <xsl:call-template name="titolo"><xsl:with-param name="testo" select="'Farmaco'"/></xsl:call-template>
                  <xsl:call-template name="titolo"><xsl:with-param name="testo" select="'Lotto'"/></xsl:call-template>
                  <xsl:call-template name="titolo"><xsl:with-param name="testo" select="'Scadenza'"/></xsl:call-template>
                  <xsl:call-template name="titolo"><xsl:with-param name="testo" select="'Dose'"/></xsl:call-template>
                  <xsl:call-template name="titolo"><xsl:with-param name="testo" select="'Nota'"/></xsl:call-template>
                </fo:table-row>
              </fo:table-header>
              <fo:table-body>
                <xsl:apply-templates select="Vaccino"/>
              </fo:table-body>
            </fo:table>
            <fo:block font-size="10pt" font-weight="bold" space-before="2mm">
              <xsl:text>Totale vaccinazioni: </xsl:text>
              <xsl:value-of select="count(Vaccino)"/>
            </fo:block>
          </xsl:when>
          <xsl:otherwise>
            <fo:block font-style="italic">Nessuna vaccinazione nel periodo.</fo:block>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <xsl:template name="titolo">
    <xsl:param name="testo"/>
    <fo:table-cell xsl:use-attribute-sets="intestazione-colonna">
      <fo:block><xsl:value-of select="$testo"/></fo:block>
    </fo:table-cell>
  </xsl:template>

  <!-- A value in its cell; $lunghezza is about how many of the widest letters the column holds:
       a longer word wraps inside the cell. -->
  <xsl:template name="valore">
    <xsl:param name="testo"/>
    <xsl:param name="lunghezza"/>
    <fo:table-cell xsl:use-attribute-sets="cella">
      <fo:block wrap-option="wrap" hyphenate="false">
        <xsl:call-template name="a-capo">
          <xsl:with-param name="testo" select="string($testo)"/>
          <xsl:with-param name="lunghezza" select="$lunghezza"/>
        </xsl:call-template>
      </fo:block>
    </fo:table-cell>
  </xsl:template>

  <xsl:template match="Vaccino">
    <fo:table-row keep-together.within-page="always">
      <xsl:call-template name="valore"><xsl:with-param name="testo" select="position()"/><xsl:with-param name="lunghezza" select="2"/></xsl:call-template>
      <xsl:call-template name="valore"><xsl:with-param name="testo" select="Data"/><xsl:with-param name="lunghezza" select="6"/></xsl:call-template>
      <xsl:call-template name="valore"><xsl:with-param name="testo" select="concat(Cognome, ' ', Nome)"/><xsl:with-param name="lunghezza" select="12"/></xsl:call-template>
      <xsl:call-template name="valore"><xsl:with-param name="testo" select="CodiceFiscale"/><xsl:with-param name="lunghezza" select="12"/></xsl:call-template>
      <xsl:call-template name="valore"><xsl:with-param name="testo" select="DataNascita"/><xsl:with-param name="lunghezza" select="6"/></xsl:call-template>
      <xsl:call-template name="valore"><xsl:with-param name="testo" select="Eta"/><xsl:with-param name="lunghezza" select="2"/></xsl:call-template>
      <xsl:call-template name="valore"><xsl:with-param name="testo" select="Tipo"/><xsl:with-param name="lunghezza" select="5"/></xsl:call-template>
      <xsl:call-template name="valore"><xsl:with-param name="testo" select="Farmaco"/><xsl:with-param name="lunghezza" select="12"/></xsl:call-template>
      <xsl:call-template name="valore"><xsl:with-param name="testo" select="numero_lotto"/><xsl:with-param name="lunghezza" select="7"/></xsl:call-template>
      <xsl:call-template name="valore"><xsl:with-param name="testo" select="data_scadenza_lotto"/><xsl:with-param name="lunghezza" select="6"/></xsl:call-template>
      <xsl:call-template name="valore"><xsl:with-param name="testo" select="Dose"/><xsl:with-param name="lunghezza" select="3"/></xsl:call-template>
      <xsl:call-template name="valore"><xsl:with-param name="testo" select="Nota"/><xsl:with-param name="lunghezza" select="11"/></xsl:call-template>
    </fo:table-row>
  </xsl:template>

</xsl:stylesheet>
