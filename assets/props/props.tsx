<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="props" tilewidth="132" tileheight="264" tilecount="5" columns="5">
 <tileoffset x="0" y="33"/>
 <image source="props.png" width="660" height="264"/>
 <tile id="0">
  <properties>
   <property name="name" value="tree"/>
   <property name="wall" type="bool" value="true"/>
  </properties>
 </tile>
 <tile id="1">
  <properties>
   <property name="name" value="crate"/>
   <property name="wall" type="bool" value="true"/>
  </properties>
 </tile>
 <tile id="2">
  <properties>
   <property name="name" value="barrel"/>
   <property name="wall" type="bool" value="true"/>
  </properties>
 </tile>
 <tile id="3">
  <properties>
   <property name="name" value="well"/>
   <property name="wall" type="bool" value="true"/>
  </properties>
 </tile>
 <tile id="4">
  <properties>
   <property name="name" value="bush"/>
   <property name="wall" type="bool" value="false"/>
  </properties>
 </tile>
</tileset>
