<?xml version="1.0" encoding="UTF-8"?>
<!-- Summary of the vaccinations, counted form: for each vaccine (code and Minsan code) a table of
     the risk categories by age band, with the totals of each row and of each band. -->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:fo="http://www.w3.org/1999/XSL/Format">
  <xsl:import href="Quorvel_comune.xsl"/>
  <xsl:output method="xml" encoding="UTF-8" indent="no"/>

  <xsl:template match="/vaccinazioni">
    <xsl:call-template name="documento">
      <xsl:with-param name="titolo" select="concat('Riepilogo vaccinazioni ', Campagna)"/>
      <xsl:with-param name="sottotitolo" select="concat('Vaccinazioni eseguite dal ', Dal, ' al ', Al)"/>
      <xsl:with-param name="corpo">
        <xsl:choose>
          <xsl:when test="Tipo">
            <xsl:apply-templates select="Tipo"/>
            <fo:block font-size="10pt" font-weight="bold" space-before="2mm">
              <xsl:text>Totale vaccinazioni: </xsl:text>
              <xsl:value-of select="sum(Tipo/Categoria/Fascia/@Value)"/>
            </fo:block>
          </xsl:when>
          <xsl:otherwise>
            <fo:block font-style="italic">Nessuna vaccinazione nel periodo.</fo:block>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>

  <!-- One table per vaccine; its heading heads the table, so a page that continues it shows the
       heading again, marked "(segue)". -->
  <xsl:template match="Tipo">
    <xsl:variable name="titolo">
      <xsl:value-of select="@Code"/>
      <xsl:text>. Vaccino </xsl:text>
      <xsl:value-of select="@Nome"/>
      <xsl:if test="string(@Farmaco) != ''">
        <xsl:text> - </xsl:text>
        <xsl:value-of select="@Farmaco"/>
      </xsl:if>
      <xsl:if test="string(@Minsan) != ''">
        <xsl:text> (Minsan </xsl:text>
        <xsl:value-of select="@Minsan"/>
        <xsl:text>)</xsl:text>
      </xsl:if>
    </xsl:variable>
    <fo:table table-layout="fixed" width="100%" space-before="3mm" space-after="4mm">
      <fo:table-column column-width="proportional-column-width(5)"/>
      <xsl:call-template name="colonne-fasce"/>
      <fo:table-column column-width="proportional-column-width(1.2)"/>
      <xsl:call-template name="intestazione-fasce">
        <xsl:with-param name="titolo" select="string($titolo)"/>
      </xsl:call-template>
      <fo:table-body>
        <xsl:for-each select="Categoria">
          <xsl:call-template name="riga-fasce">
            <!-- Vaccinations recorded without a risk category come as a category with empty texts. -->
            <xsl:with-param name="nome">
              <xsl:choose>
                <xsl:when test="string(@Nome) != ''"><xsl:value-of select="@Nome"/></xsl:when>
                <xsl:when test="string(@Code) != ''"><xsl:value-of select="@Code"/></xsl:when>
                <xsl:otherwise>Senza categoria</xsl:otherwise>
              </xsl:choose>
            </xsl:with-param>
            <xsl:with-param name="categoria" select="."/>
            <xsl:with-param name="segue">
              <xsl:choose>
                <xsl:when test="position() = 1">no</xsl:when>
                <xsl:otherwise>si</xsl:otherwise>
              </xsl:choose>
            </xsl:with-param>
          </xsl:call-template>
        </xsl:for-each>
        <xsl:call-template name="riga-fasce">
          <xsl:with-param name="nome" select="'Totale'"/>
          <xsl:with-param name="categoria" select="Categoria"/>
          <xsl:with-param name="totale" select="true()"/>
          <xsl:with-param name="segue" select="'si'"/>
        </xsl:call-template>
      </fo:table-body>
    </fo:table>
  </xsl:template>

</xsl:stylesheet>
