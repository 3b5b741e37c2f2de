<?xml version="1.0" encoding="UTF-8"?>
<!-- Summary of the patients eligible for vaccination: the categories by age band, then the
     total of each band ("Categoria" with Code "TOT"). -->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="Quorvel_comune.xsl"/>
  <xsl:output method="xml" encoding="UTF-8" indent="no"/>

  <xsl:template match="/vaccinabili">
    <xsl:call-template name="documento">
      <xsl:with-param name="titolo" select="concat('Pazienti eleggibili alle vaccinazioni ', Campagna)"/>
      <xsl:with-param name="sottotitolo" select="'Pazienti per categoria di eleggibilità e fascia di età'"/>
      <xsl:with-param name="corpo">
        <fo:table table-layout="fixed" width="100%">
          <fo:table-column column-width="proportional-column-width(5)"/>
          <xsl:call-template name="colonne-fasce"/>
          <fo:table-column column-width="proportional-column-width(1.2)"/>
          <xsl:call-template name="intestazione-fasce"/>
          <fo:table-body>
            <xsl:for-each select="Categoria[@Code != 'TOT']">
              <xsl:call-template name="riga-fasce">
                <xsl:with-param name="nome" select="@Nome"/>
                <xsl:with-param name="categoria" select="."/>
              </xsl:call-template>
            </xsl:for-each>
            <xsl:call-template name="riga-fasce">
              <xsl:with-param name="nome" select="'Totale'"/>
              <xsl:with-param name="categoria" select="Categoria[@Code = 'TOT']"/>
              <xsl:with-param name="totale" select="true()"/>
            </xsl:call-template>
          </fo:table-body>
        </fo:table>
        <xsl:if test="not(Categoria[@Code != 'TOT'])">
          <fo:block font-style="italic" space-before="2mm">Nessun paziente eleggibile.</fo:block>
        </xsl:if>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

</xsl:stylesheet>
