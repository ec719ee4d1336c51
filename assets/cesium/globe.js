// The globe page: draws what the application describes in its messages and reports the
// operator's clicks, taps and drags back through the web channel.
(function () {
  'use strict';
  var host = null;
  var viewer = null;
  var token = '';
  var groundHeight = 0;
  var entities = { vehicles: {}, markers: {}, polylines: {} };
  var markerData = {};
  var lastPositions = '';
  var dragging = null;

  function call(name, argument) { if (host) host[name](argument || {}); }
  function notice(text) {
    var el = document.getElementById('notice');
    el.textContent = text;
    el.style.display = text ? 'flex' : 'none';
  }
  function fail(code, message) {
    call('onError', { code: code, message: message || '' });
  }
  function color(text, alpha) { return Cesium.Color.fromCssColorString(text).withAlpha(alpha === undefined ? 1 : alpha); }
  function position(lat, lon, altRelM) {
    var h = (altRelM === null || altRelM === undefined) ? 0 : groundHeight + altRelM;
    return Cesium.Cartesian3.fromDegrees(lon, lat, h);
  }
  function heightReference(altRelM) {
    return (altRelM === null || altRelM === undefined) ? Cesium.HeightReference.CLAMP_TO_GROUND
                                                      : Cesium.HeightReference.NONE;
  }
  function wedgeImage(css) {
    var c = document.createElement('canvas');
    c.width = 48; c.height = 48;
    var g = c.getContext('2d');
    g.fillStyle = css; g.globalAlpha = 0.55;
    g.beginPath(); g.moveTo(24, 24); g.arc(24, 24, 24, -Math.PI / 2 - 0.5, -Math.PI / 2 + 0.5); g.closePath(); g.fill();
    return c;
  }
  function replace(kind, list, make) {
    var seen = {};
    list.forEach(function (item) {
      var id = (kind === 'vehicles' ? 'vehicle:' : kind === 'polylines' ? 'line:' : '') + item.id;
      seen[id] = true;
      if (entities[kind][id]) viewer.entities.remove(entities[kind][id]);
      entities[kind][id] = viewer.entities.add(make(item, id));
    });
    Object.keys(entities[kind]).forEach(function (id) {
      if (!seen[id]) { viewer.entities.remove(entities[kind][id]); delete entities[kind][id]; }
    });
    viewer.scene.requestRender();
  }

  var handlers = {
    setCredentials: function (p) { token = p.ionToken || ''; },
    init: function (p) {
      if (!token) { notice('沒有 Cesium ion 金鑰，無法顯示 3D 地圖'); fail('missing_ion_token', 'no access token'); return; }
      Cesium.Ion.defaultAccessToken = token;
      var terrain = Cesium.Terrain.fromWorldTerrain();
      // Without the terrain service the globe is drawn on the smooth ellipsoid.
      terrain.errorEvent.addEventListener(function (e) {
        setTimeout(function () {
          viewer.scene.terrainProvider = new Cesium.EllipsoidTerrainProvider();
          viewer.scene.globe.baseColor = Cesium.Color.fromCssColorString('#2a4d6e');
          viewer.scene.requestRender();
        }, 0);
        fail('terrain_unavailable', String((e && e.message) || e));
      });
      viewer = new Cesium.Viewer('globe', {
        terrain: terrain,
        animation: false, timeline: false, baseLayerPicker: false, geocoder: false, homeButton: false,
        sceneModePicker: false, navigationHelpButton: false, fullscreenButton: false, infoBox: false,
        selectionIndicator: false, requestRenderMode: !!p.requestRenderMode
      });
      viewer.resolutionScale = p.resolutionScale || 1;
      if (p.maximumScreenSpaceError !== null) viewer.scene.globe.maximumScreenSpaceError = p.maximumScreenSpaceError;
      viewer.scene.globe.depthTestAgainstTerrain = false;
      Cesium.createOsmBuildingsAsync().then(function (b) { viewer.scene.primitives.add(b); }).catch(function () {});
      var v = p.initialView;
      viewer.camera.lookAt(Cesium.Cartesian3.fromDegrees(v.lon, v.lat, v.heightM),
        new Cesium.HeadingPitchRange(Cesium.Math.toRadians(v.headingDeg), Cesium.Math.toRadians(v.pitchDeg), v.rangeM));
      viewer.camera.lookAtTransform(Cesium.Matrix4.IDENTITY);
      installInput();
      viewer.scene.postRender.addEventListener(reportScreen);
    },
    setGroundReference: function (p) {
      if (!viewer || p.lat === null || p.lon === null) return;
      Cesium.sampleTerrainMostDetailed(viewer.terrainProvider, [Cesium.Cartographic.fromDegrees(p.lon, p.lat)])
        .then(function (r) { groundHeight = r[0].height || 0; viewer.scene.requestRender(); })
        .catch(function () { groundHeight = 0; });
    },
    setVehicles: function (p) {
      if (!viewer) return;
      replace('vehicles', p.vehicles, function (v, id) {
        var alpha = v.faded ? 0.45 : 1;
        return {
          id: id, position: position(v.lat, v.lon, v.altRelM),
          billboard: { image: wedgeImage(v.color), rotation: -Cesium.Math.toRadians(v.headingDeg),
                       alignedAxis: Cesium.Cartesian3.UNIT_Z, scale: v.selected ? 1.2 : 0.9 },
          point: { pixelSize: v.selected ? 16 : 12, color: color(v.color, alpha), outlineColor: Cesium.Color.WHITE,
                   outlineWidth: 2 },
          label: v.label === null ? undefined : { text: v.label, font: '13px sans-serif', pixelOffset: new Cesium.Cartesian2(14, -14),
                   fillColor: Cesium.Color.WHITE, showBackground: true }
        };
      });
    },
    setMarkers: function (p) {
      if (!viewer) return;
      markerData = {};
      p.markers.forEach(function (m) { markerData[m.id] = m; });
      replace('markers', p.markers, function (m, id) {
        var e = { id: id, position: position(m.lat, m.lon, m.altRelM) };
        if (m.style === 'wedge') {
          e.billboard = { image: wedgeImage(m.color), rotation: -Cesium.Math.toRadians(m.headingDeg || 0),
                          alignedAxis: Cesium.Cartesian3.UNIT_Z, heightReference: heightReference(m.altRelM) };
          return e;
        }
        var size = m.style === 'insert' ? 14 : m.highlighted ? 26 : 22;
        e.point = { pixelSize: size, color: color(m.color, m.style === 'insert' ? 0.7 : 1),
                    outlineColor: Cesium.Color.BLACK, outlineWidth: 1, heightReference: heightReference(m.altRelM),
                    disableDepthTestDistance: Number.POSITIVE_INFINITY };
        var text = m.style === 'home' ? 'H' : m.style === 'insert' ? '+' : m.text;
        if (text) e.label = { text: text + (m.sub ? '\n' + m.sub : ''), font: 'bold 13px sans-serif',
                              fillColor: Cesium.Color.BLACK, heightReference: heightReference(m.altRelM),
                              disableDepthTestDistance: Number.POSITIVE_INFINITY,
                              verticalOrigin: Cesium.VerticalOrigin.CENTER };
        if (m.dropLine && m.altRelM !== null) {
          e.polyline = { positions: [position(m.lat, m.lon, 0), position(m.lat, m.lon, m.altRelM)], width: 1,
                         material: color(m.color, 0.6) };
        }
        return e;
      });
    },
    setPolylines: function (p) {
      if (!viewer) return;
      replace('polylines', p.polylines, function (l, id) {
        var positions = l.points.filter(function (q) { return q[0] !== null && q[1] !== null; })
          .map(function (q) { return position(q[0], q[1], l.clampToGround ? null : (q[2] === null ? 0 : q[2])); });
        return { id: id, polyline: { positions: positions, width: l.width, clampToGround: l.clampToGround,
          material: l.dashed ? new Cesium.PolylineDashMaterialProperty({ color: color(l.color) }) : color(l.color) } };
      });
    },
    followVehicle: function (p) {
      if (!viewer) return;
      viewer.trackedEntity = p.id === null ? undefined : entities.vehicles['vehicle:' + p.id];
    },
    zoom: function (p) {
      if (!viewer) return;
      var h = viewer.camera.positionCartographic.height;
      if (p.steps > 0) viewer.camera.zoomIn(h * 0.4 * p.steps); else viewer.camera.zoomOut(h * 0.6 * -p.steps);
      viewer.scene.requestRender();
    }
  };

  function pickedId(screen) {
    var picked = viewer.scene.pick(screen);
    return (picked && picked.id && picked.id.id) ? picked.id.id : null;
  }
  function groundAt(screen) {
    var ray = viewer.camera.getPickRay(screen);
    var cartesian = ray && viewer.scene.globe.pick(ray, viewer.scene);
    if (!cartesian) return null;
    var c = Cesium.Cartographic.fromCartesian(cartesian);
    return { lat: Cesium.Math.toDegrees(c.latitude), lon: Cesium.Math.toDegrees(c.longitude) };
  }
  function installInput() {
    var input = new Cesium.ScreenSpaceEventHandler(viewer.scene.canvas);
    input.setInputAction(function (e) {
      var id = pickedId(e.position);
      if (id && (id.indexOf('vehicle:') === 0 || (markerData[id] && markerData[id].tappable))) {
        call('onEntityTap', { id: id }); return;
      }
      var at = groundAt(e.position);
      if (at) call('onMapClick', at);
    }, Cesium.ScreenSpaceEventType.LEFT_CLICK);
    input.setInputAction(function (e) {
      var id = pickedId(e.position);
      if (id && markerData[id] && markerData[id].draggable) {
        dragging = id;
        viewer.scene.screenSpaceCameraController.enableInputs = false;
      }
    }, Cesium.ScreenSpaceEventType.LEFT_DOWN);
    input.setInputAction(function (e) {
      if (!dragging) return;
      var at = groundAt(e.endPosition);
      if (at) call('onDragUpdate', { id: dragging, lat: at.lat, lon: at.lon });
    }, Cesium.ScreenSpaceEventType.MOUSE_MOVE);
    input.setInputAction(function () {
      if (!dragging) return;
      var id = dragging;
      dragging = null;
      viewer.scene.screenSpaceCameraController.enableInputs = true;
      call('onDragEnd', { id: id });
    }, Cesium.ScreenSpaceEventType.LEFT_UP);
  }
  function reportScreen() {
    var toWindow = Cesium.SceneTransforms.worldToWindowCoordinates || Cesium.SceneTransforms.wgs84ToWindowCoordinates;
    var positions = {};
    Object.keys(markerData).forEach(function (id) {
      var m = markerData[id];
      if (!m.reportScreen) return;
      var w = toWindow(viewer.scene, position(m.lat, m.lon, m.altRelM));
      positions[id] = w ? [Math.round(w.x * 10) / 10, Math.round(w.y * 10) / 10] : null;
    });
    var text = JSON.stringify(positions);
    if (text !== lastPositions) { lastPositions = text; call('onScreenPositions', { positions: positions }); }
  }

  function dispatch(message) {
    var handler = handlers[message.type];
    if (!handler) return;
    try {
      handler(message.payload || {});
    } catch (e) {
      if (message.type === 'init') notice('3D 地圖無法啟動：' + (e && e.message ? e.message : e));
      fail('dispatch_failed:' + message.type, String((e && e.message) || e));
    }
  }

  // The library expects a newer script engine than some embedded web views carry.
  function polyfill() {
    var A = Array.prototype;
    function define(name, f) { if (!A[name]) Object.defineProperty(A, name, { value: f, writable: true, configurable: true }); }
    define('toSorted', function (compare) { return this.slice().sort(compare); });
    define('toReversed', function () { return this.slice().reverse(); });
    define('toSpliced', function () { var c = this.slice(); A.splice.apply(c, arguments); return c; });
    define('with', function (i, v) { var c = this.slice(); c[i < 0 ? c.length + i : i] = v; return c; });
  }

  function loadLibrary(base, done) {
    polyfill();
    window.CESIUM_BASE_URL = base;
    var css = document.createElement('link');
    css.rel = 'stylesheet'; css.href = base + 'Widgets/widgets.css';
    document.head.appendChild(css);
    var script = document.createElement('script');
    script.src = base + 'Cesium.js';
    script.onload = done;
    script.onerror = function () {
      notice('無法載入 3D 地圖程式庫');
      fail('cesium_load_failed', 'cannot load ' + script.src);
    };
    document.head.appendChild(script);
  }

  new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.kestrixHost;
    var base = new URLSearchParams(location.search).get('cesiumBaseUrl') || '';
    loadLibrary(base, function () {
      window.kestrixMap = { dispatch: dispatch };
      call('onMapReady', {});
    });
  });
})();
